// libFuzzer target for the frame a later start of the program sends to the running one. Any bytes
// read as a whole frame or as a start waiting for more, never out of bounds; arguments that read
// frame again to bytes that read as the same arguments.
#include "runner/hand_over.h"

#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

using velk::fuzz::check;
using namespace velk::runner;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = velk::fuzz::bytesOf(data, size);
    QStringList arguments;
    const HandOverRead whole = readHandOver(bytes, &arguments);
    if (whole == HandOverRead::Complete) {
        // Empty when the texts grew past the bound (bad UTF-8 reads as replacement characters).
        const QByteArray again = encodeHandOver(arguments);
        QStringList reread;
        check(again.isEmpty() ||
                  (readHandOver(again, &reread) == HandOverRead::Complete && reread == arguments),
              "arguments read from a frame frame again to the same arguments");
    }

    // Read as it arrives: a start of the input never reads as a different complete frame.
    for (qsizetype cut : {qsizetype(1), qsizetype(8), bytes.size() / 2}) {
        if (cut >= bytes.size())
            continue;
        QStringList partial;
        const HandOverRead start = readHandOver(bytes.first(cut), &partial);
        if (start == HandOverRead::Complete)
            check(whole == HandOverRead::Invalid, "a complete frame followed by more bytes is refused");
        if (whole == HandOverRead::Complete)
            check(start == HandOverRead::Incomplete, "every start of a frame waits for the rest");
    }
    return 0;
}
