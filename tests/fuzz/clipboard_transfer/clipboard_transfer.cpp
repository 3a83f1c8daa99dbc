// The clipboard's capped transfer over any bytes another program sends: the first two bytes pick the
// cap, the third the chunk size. What is kept never passes the cap, is the start of what was sent,
// and decodes to no more characters than it holds bytes, with no replacement mark for a character
// the cap split.

#include "core/text/capped_transfer.h"

#include "fuzz/fuzz_support.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>

using namespace velk;
using velk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const qsizetype cap = qsizetype(data[0]) << 8 | data[1];
    const qsizetype chunk = std::max<qsizetype>(1, data[2]);
    const QByteArrayView sent(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    CappedTransfer transfer(cap);
    qsizetype offset = 0;
    bool more = true;
    while (offset < sent.size()) {
        const QByteArrayView piece = sent.sliced(offset, std::min(chunk, sent.size() - offset));
        const bool again = transfer.append(piece);
        check(more || !again, "a transfer that wanted more after saying it was full");
        more = again;
        offset += piece.size();
    }
    check(transfer.size() <= cap, "kept more than the cap");
    check(transfer.size() == std::min(cap, sent.size()), "kept other than the start of what was sent");
    check(transfer.cut() == (sent.size() > cap), "a cut that does not match what was sent");

    const QString text = transfer.text(CappedTransfer::Encoding::utf8);
    check(text.size() <= transfer.size(), "more characters than bytes");
    if (transfer.cut() && QString::fromUtf8(sent).isValidUtf16() &&
        !QString::fromUtf8(sent).contains(QChar::ReplacementCharacter))
        check(!text.contains(QChar::ReplacementCharacter), "a split character shown as a replacement");
    check(transfer.text(CappedTransfer::Encoding::latin1).size() == transfer.size(),
          "Latin-1 that is not one character a byte");
    return 0;
}
