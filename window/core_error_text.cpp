#include "window/core_error_text.h"

#include <cstring>

#include "window/file_names.h"

namespace tama::window {

namespace {

// A sentence without its full stop, with the system's words in parentheses when there are
// any, then the full stop.
QString WithSystemText(const QString& sentence, int errorNumber) {
    if (errorNumber == 0) return sentence + u'。';
    return sentence + u'（' + SystemErrorText(errorNumber) + QStringLiteral("）。");
}

}  // namespace

QString SystemErrorText(int errorNumber) {
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

QString BuildErrorText(const BuildError& error) {
    switch (error.kind) {
        case BuildError::Kind::NoGroups:
            return QStringLiteral("登録する読みがありません。");
        case BuildError::Kind::EmptyReading:
            return QStringLiteral("空の読みがあります。");
        case BuildError::Kind::NoSlot:
            return QStringLiteral("読みの先頭の文字が辞書に登録できません。");
        case BuildError::Kind::NoWords:
            return QStringLiteral("語句のない読みがあります。");
        case BuildError::Kind::TooManyWords:
            return QStringLiteral("1つの読みの語句数 %1 が上限の %2 を超えています。")
                .arg(error.value)
                .arg(kMaxWordsPerRecord);
        case BuildError::Kind::RecordTooLong:
            return QStringLiteral("1つの読みのﾃﾞｰﾀ %1 ﾊﾞｲﾄが上限の %2 ﾊﾞｲﾄを超えています。")
                .arg(error.value)
                .arg(kMaxRecordLength);
        case BuildError::Kind::BodyTooLarge:
            return QStringLiteral("辞書のﾃﾞｰﾀ %1 ﾊﾞｲﾄが上限の %2 ﾊﾞｲﾄを超えています。")
                .arg(error.value)
                .arg(kMaxRecordBytes);
        case BuildError::Kind::NulCharacter:
            return QStringLiteral("読みか語句に NUL 文字が含まれています。");
        case BuildError::Kind::OutOfSlotOrder:
            return QStringLiteral("読みが先頭の文字の順に並んでいません。");
    }
    return QStringLiteral("辞書を構築できません。");
}

QString WriteFailureText(const WriteResult& result) {
    using Failure = WriteResult::Failure;
    QString sentence;
    switch (result.failure) {
        case Failure::CreateTemporary:
            sentence = QStringLiteral("書き出し用の一時ﾌｧｲﾙを作成できません");
            break;
        case Failure::Write:
            sentence = QStringLiteral("ﾌｧｲﾙに書き込めません");
            break;
        case Failure::SetPermissions:
            sentence = QStringLiteral("ﾌｧｲﾙのｱｸｾｽ権を設定できません");
            break;
        case Failure::Flush:
            sentence = QStringLiteral("ﾌｧｲﾙをﾃﾞｨｽｸに書き込めません");
            break;
        case Failure::Close:
            sentence = QStringLiteral("ﾌｧｲﾙを閉じられません");
            break;
        case Failure::Rename:
            sentence = QStringLiteral("元のﾌｧｲﾙを新しいﾌｧｲﾙで置き換えられません");
            break;
        case Failure::ReadOnly:
            sentence = QStringLiteral("ﾌｧｲﾙが読み取り専用のため置き換えられません");
            break;
        case Failure::NotRegularFile:
            sentence = QStringLiteral("通常のﾌｧｲﾙではないため置き換えられません");
            break;
        case Failure::DanglingLink:
            sentence = QStringLiteral("ｼﾝﾎﾞﾘｯｸﾘﾝｸの先のﾌｧｲﾙがありません");
            break;
        case Failure::FileSwapped:
            sentence = QStringLiteral(
                "書き込む前に別のﾌｧｲﾙかｼﾝﾎﾞﾘｯｸﾘﾝｸに置き換えられたため、書き込みません");
            break;
        case Failure::NoBackup:
            sentence = QStringLiteral("元の内容の控えを作成できないため、ﾌｧｲﾙに書き込めません");
            break;
        case Failure::BackupLeft:
            sentence = QStringLiteral(
                           "前回の書き込みが中断されたままで、その前の内容が %1 "
                           "に残っているため、書き込みません")
                           .arg(NameOf(result.backup));
            break;
        case Failure::None:
            sentence = QStringLiteral("ﾌｧｲﾙを書き出せません");
            break;
    }
    QString text = WithSystemText(sentence, result.errorNumber);
    if (result.oldFileLost && !result.backup.empty()) {
        text += QStringLiteral("元の内容に戻せませんでした。元の内容は %1 にあります。")
                    .arg(NameOf(result.backup));
    } else if (result.oldFileLost) {
        text += QStringLiteral("元の内容にも戻せなかったため、ﾌｧｲﾙは壊れています。");
    }
    return text;
}

QString FileReadErrorText(const FileReadError& error) {
    QString sentence;
    switch (error.kind) {
        case FileReadError::Kind::Open:
            sentence = QStringLiteral("ﾌｧｲﾙを開けません");
            break;
        case FileReadError::Kind::Folder:
            sentence = QStringLiteral("ﾌｧｲﾙではなくﾌｫﾙﾀﾞです");
            break;
        case FileReadError::Kind::Read:
            sentence = QStringLiteral("ﾌｧｲﾙを読み込めません");
            break;
        case FileReadError::Kind::NotRegularFile:
            sentence = QStringLiteral("通常のﾌｧｲﾙではないため読み込みません（ﾃﾞﾊﾞｲｽ、FIFO など）");
            break;
        case FileReadError::Kind::TooLarge:
            sentence =
                (error.size > 0
                     ? QStringLiteral("ﾌｧｲﾙが %1 ﾊﾞｲﾄあり、").arg(QString::number(error.size))
                     : QStringLiteral("ﾌｧｲﾙが読み込める大きさを超えており、")) +
                QStringLiteral("読み込めるのは %1 ﾊﾞｲﾄまでのため読み込みません")
                    .arg(QString::number(error.limit));
            break;
    }
    return WithSystemText(sentence, error.errorNumber);
}

}  // namespace tama::window
