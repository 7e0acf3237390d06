#pragma once

// A status-bar panel for texts that change hundreds of times in one command (progress counts).
// A label lays its text out anew on every change, which costs far more than the command's own
// work between two texts; this panel keeps each character it has drawn as a small image on its
// own background, so a new text costs a few image copies.

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QString>

namespace tama::window {

class StatusPanel final : public QFrame {
    Q_OBJECT

  public:
    explicit StatusPanel(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    const QImage& Glyph(QChar c);

    QString text_;
    QHash<QChar, QImage> glyphs_;
};

}  // namespace tama::window
