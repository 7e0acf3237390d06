/*
 * Turns the error values of reading, checking, building and writing dictionaries into the Japanese
 * text shown to the user. Each public function switches on the error's kind, picks a sentence and
 * fills in the sizes, slots, readings or file names the error carries. The write and read texts
 * then pass through WithSystemText, which adds the system's reason and the full stop; the build
 * texts carry their own full stop, and the dictionary problem texts have none, so whoever shows
 * one has to end the sentence. The functions keep no state, and SlotText and RecordText supply the
 * wording for a slot and a record.
 */
#include "window/core_error_text.h"

#include <cstring>

#include "core/dictionary_reader.h"
#include "core/legacy_text.h"
#include "core/message_text.h"
#include "window/file_names.h"

namespace tama::window {

namespace {

// A sentence without its full stop, with the system's words in parentheses when there are
// any, then the full stop.
QString WithSystemText(const QString& sentence, int errorNumber) {
    // An error number of 0 means the system gave no reason, so the sentence just gets its full
    // stop. Otherwise ENOENT, for example, gives ﾌｧｲﾙを開けません（No such file or directory）。 in an
    // English locale. The parts are joined with + and not arg(), so a percent sign in a file name
    // already in the sentence stays as it is.
    if (errorNumber == 0) return sentence + u'。';
    return sentence + u'（' + SystemErrorText(errorNumber) + QStringLiteral("）。");
}

// A slot as its kana: 「さ」, 「記号」, 「ヴ」.
QString SlotText(std::int64_t slot) {
    // The two named slots are answered first, because the code point sum below holds only for the
    // plain hiragana: slot 1 gives ぁ (U+3041), slot 21 gives さ (U+3055) and slot 83 gives ん
    // (U+3093).
    if (slot == kSymbolSlot) return QStringLiteral("「記号」");
    if (slot == kVuSlot) return QStringLiteral("「ヴ」");
    // Slots 1 to 83 follow the hiragana from "ぁ" on, one code point each.
    if (slot > 0 && slot < kVuSlot)
        return QStringLiteral("「") + QChar(static_cast<char16_t>(u'ぁ' + slot - 1)) +
               QStringLiteral("」");
    // A number that is no slot is shown as digits, so that the message still says what was found.
    return QString::number(slot);
}

// 読み「…」のﾚｺｰﾄﾞ, or ﾚｺｰﾄﾞ when its reading is empty.
QString RecordText(const DictionaryProblem& p) {
    // Without this check an empty reading would show as an empty pair of brackets.
    if (p.reading.empty()) return QStringLiteral("ﾚｺｰﾄﾞ");
    return QStringLiteral("読み「") + QString::fromStdU16String(MessageText(p.reading)) +
           QStringLiteral("」のﾚｺｰﾄﾞ");
}

}  // namespace

// The meaning of value, slot and other depends on the kind: value can be an offset, a length, a
// limit or a slot, and other a slot or a length. Whoever reports a new kind must fill the fields
// the way its case here reads them.
QString DictionaryProblemText(const DictionaryProblem& p) {
    using Kind = DictionaryProblem::Kind;
    const QString value = QString::number(p.value);
    // Each sentence takes its values in one arg(), so that a "%1" in a reading stays text.
    switch (p.kind) {
        case Kind::TooShort:
            return QStringLiteral("ﾌｧｲﾙの長さ %1 ﾊﾞｲﾄがﾍｯﾀﾞｰの 340 ﾊﾞｲﾄより短い").arg(value);
        case Kind::BodyTooLarge:
            return QStringLiteral("本体が上限の %1 ﾊﾞｲﾄより長い").arg(kMaxReadBodyBytes);
        case Kind::NoRecords:
            return QStringLiteral("本体にﾚｺｰﾄﾞがない");
        case Kind::HeaderNotRecordStart:
            return QStringLiteral("ﾍｯﾀﾞｰの%1の値 %2 がﾚｺｰﾄﾞの先頭を指していない")
                .arg(SlotText(p.slot), value);
        case Kind::HeaderOutOfOrder:
            // Here other is a second slot, the one whose header value this slot's value should lie
            // behind.
            return QStringLiteral("ﾍｯﾀﾞｰの%1の値 %2 が%3の値より後ろを指していない")
                .arg(SlotText(p.slot), value, SlotText(p.other));
        case Kind::NoListedSlot:
            return QStringLiteral("ﾍｯﾀﾞｰの値がすべて -1 なのに、本体にﾚｺｰﾄﾞがある");
        case Kind::RecordInNoSlot:
            return QStringLiteral("%1がﾍｯﾀﾞｰの示す最初のﾚｺｰﾄﾞより前にあり、どの文字にも属さない")
                .arg(RecordText(p));
        case Kind::ReadingWithoutSlot:
            return QStringLiteral("%1の読みの先頭の文字は辞書に登録できない").arg(RecordText(p));
        case Kind::ReadingInOtherSlot:
            // In this kind value is a slot too, the one the reading belongs to, while slot is the
            // one the header puts it in: value 21 and slot 11 name 「さ」 and 「か」.
            return QStringLiteral("%1は%2の読みなのに、ﾍｯﾀﾞｰでは%3の中にある")
                .arg(RecordText(p), SlotText(p.value), SlotText(p.slot));
        case Kind::EmptyReading:
            return QStringLiteral("読みが空のﾚｺｰﾄﾞがある");
        case Kind::NoWords:
            return QStringLiteral("%1の語句数が 0").arg(RecordText(p));
        case Kind::UndecodableText:
            return QStringLiteral("%1にｼﾌﾄJISの文字でないﾊﾞｲﾄがある").arg(RecordText(p));
        case Kind::RecordCutOff:
            return QStringLiteral("ﾚｺｰﾄﾞの途中 (%1 ﾊﾞｲﾄ目) でﾌｧｲﾙが終わっている").arg(value);
        case Kind::LengthMismatch:
            // Value is the length the record states and other the length it really has, so other
            // is printed as a plain number and not as a slot.
            return QStringLiteral("%1の長さの欄は %2 だが、ﾚｺｰﾄﾞは %3 ﾊﾞｲﾄ")
                .arg(RecordText(p), value, QString::number(p.other));
        case Kind::RecordTooLong:
            return QStringLiteral("%1の長さ %2 ﾊﾞｲﾄが上限の %3 ﾊﾞｲﾄを超えている")
                .arg(RecordText(p), value, QString::number(kMaxRecordLength));
        case Kind::EndMarkMissing:
            return QStringLiteral("最後の%1に終わりの印 FF FF がない").arg(RecordText(p));
        case Kind::EndMarkNotLast:
            return QStringLiteral("%1に終わりの印 FF FF があるのに、後にﾚｺｰﾄﾞが続く")
                .arg(RecordText(p));
        case Kind::NoTerminator:
            return QStringLiteral("最後のﾚｺｰﾄﾞの後に終端の 00 がない");
        case Kind::BadTerminator:
            // The byte is shown as two hex digits: 10 becomes 0A. The mask keeps a negative value
            // to one byte, so -1 shows as FF. The digits are formatted on their own so that
            // toUpper() touches nothing else in the sentence.
            return QStringLiteral("最後のﾚｺｰﾄﾞの後のﾊﾞｲﾄが終端の 00 でなく %1")
                .arg(QStringLiteral("%1").arg(p.value & 0xFF, 2, 16, QChar(u'0')).toUpper());
        case Kind::TrailingBytes:
            return QStringLiteral("終端の 00 の後に %1 ﾊﾞｲﾄある").arg(value);
        case Kind::TooManyEntries:
            // Value is the limit that was passed, not the number of words found; the same holds
            // for SlotTooFull below.
            return QStringLiteral("語句数が辞書の上限の %1 を超えている").arg(value);
        case Kind::SlotTooFull:
            return QStringLiteral("%1の語句数が上限の %2 を超えている")
                .arg(SlotText(p.slot), value);
    }
    // Reached only by a kind that no case handles. The switch has no default, so a compiler that
    // warns about unhandled enumerators can point out a new kind.
    return QStringLiteral("辞書の形式に合わない");
}

QString SystemErrorText(int errorNumber) {
    // strerror may reuse its buffer on the next call, so the text is copied into a QString at
    // once. It comes in the language and encoding of the locale, hence fromLocal8Bit.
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
            // Chained arg() calls are enough here, since both values are numbers and cannot bring
            // in a marker of their own. The first call fills %1 with the count, the second %2 with
            // the limit.
            return QStringLiteral("1つの読みの語句数 %1 が上限の %2 を超えています。")
                .arg(error.value)
                .arg(kMaxWordsPerRecord);
        case BuildError::Kind::RecordTooLong:
            return QStringLiteral("1つの読みのﾃﾞｰﾀ %1 ﾊﾞｲﾄが上限の %2 ﾊﾞｲﾄを超えています。")
                .arg(error.value)
                .arg(kMaxRecordLength);
        case BuildError::Kind::BodyTooLarge:
            // The limit quoted for building is kMaxRecordBytes, whereas the reader's message for a
            // body that is too large quotes kMaxReadBodyBytes.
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

// Builds the text in two steps: what failed, with the system's reason, and then, if the old
// content was lost, what became of it.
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
            // The backup named here is the one left by the earlier interrupted write, so
            // result.backup must be set for this failure.
            sentence = QStringLiteral(
                           "前回の書き込みが中断されたままで、その前の内容が %1 "
                           "に残っているため、書き込みません")
                           .arg(NameOf(result.backup));
            break;
        case Failure::None:
            // A result without a failure still gets an error sentence, so callers have to check
            // for success before asking for the text.
            sentence = QStringLiteral("ﾌｧｲﾙを書き出せません");
            break;
    }
    QString text = WithSystemText(sentence, result.errorNumber);
    // With a backup the user is told where the old content can be found; only without one does the
    // text call the file broken. If oldFileLost is not set, nothing is added.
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
            // A size of 0 or less means there is no size to quote, so the first half only says
            // that the file is too large. Each half fills its own %1 before the two are joined:
            // size 5000 and limit 4000 give "5000 ﾊﾞｲﾄあり" followed by "4000 ﾊﾞｲﾄまで".
            sentence =
                (error.size > 0
                     ? QStringLiteral("ﾌｧｲﾙが %1 ﾊﾞｲﾄあり、").arg(QString::number(error.size))
                     : QStringLiteral("ﾌｧｲﾙが読み込める大きさを超えており、")) +
                QStringLiteral("読み込めるのは %1 ﾊﾞｲﾄまでのため読み込みません")
                    .arg(QString::number(error.limit));
            break;
        case FileReadError::Kind::NotText:
            // Content is looked at only for this kind; it tells what the file seems to be instead
            // of text, so that the message can suggest a way on, such as unpacking it first.
            switch (error.content) {
                case FileReadError::Content::ZeroBytes:
                    sentence = QStringLiteral(
                        "ﾃｷｽﾄではないため読み込みません（先頭近くに 0 のﾊﾞｲﾄがあります）");
                    break;
                case FileReadError::Content::KakasiDictionary:
                    sentence = QStringLiteral("KAKASI のﾊﾞｲﾅﾘ辞書でﾃｷｽﾄではないため読み込みません");
                    break;
                case FileReadError::Content::CannaDictionary:
                    sentence = QStringLiteral(
                        "かんなのﾊﾞｲﾅﾘ辞書でﾃｷｽﾄではないため読み込みません（dpbindic "
                        "でﾃｷｽﾄにできます）");
                    break;
                case FileReadError::Content::Compressed:
                    sentence = QStringLiteral(
                        "圧縮されたﾌｧｲﾙのため読み込みません（展開してから取り込んでください）");
                    break;
                case FileReadError::Content::Program:
                    sentence = QStringLiteral("ﾌﾟﾛｸﾞﾗﾑのﾌｧｲﾙでﾃｷｽﾄではないため読み込みません");
                    break;
                case FileReadError::Content::NotOurDictionary:
                    sentence = QStringLiteral("辞書ﾌｧｲﾙのﾍｯﾀﾞではないため読み込みません");
                    break;
                case FileReadError::Content::DamagedDictionary:
                    sentence = QStringLiteral("辞書ﾌｧｲﾙが壊れているため読み込みません");
                    break;
            }
            break;
    }
    return WithSystemText(sentence, error.errorNumber);
}

}  // namespace tama::window
