// libFuzzer target for the event-stream line splitter: any bytes, cut into chunks at places the
// input itself picks, must give the same lines as the whole input pushed at once, and the lines
// joined back with line feeds must be the input with its line ends made uniform.
#include "platform/http/event_stream_lines.h"

#include <cstddef>
#include <cstdint>

namespace {

QList<QByteArray> eventStreamFuzzSplit(const QByteArray& data, const QList<qsizetype>& cuts)
{
    velk::EventStreamLineSplitter splitter;
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype cut : cuts) {
        lines += splitter.push(QByteArrayView(data).sliced(start, cut - start));
        start = cut;
    }
    lines += splitter.push(QByteArrayView(data).sliced(start));
    if (auto last = splitter.finish())
        lines.append(*last);
    return lines;
}

QByteArray eventStreamFuzzUniformEnds(const QByteArray& data)
{
    QByteArray out = data;
    out.replace("\r\n", "\n");
    out.replace('\r', '\n');
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte seeds the chunk sizes; the rest is the stream.
    const unsigned seed = bytes[0];
    const QByteArray data(reinterpret_cast<const char*>(bytes + 1), qsizetype(size - 1));
    QList<qsizetype> cuts;
    for (qsizetype at = 1 + seed % 7; at < data.size(); at += 1 + (at * 31 + seed) % 13)
        cuts.append(at);

    const QList<QByteArray> whole = eventStreamFuzzSplit(data, {});
    if (eventStreamFuzzSplit(data, cuts) != whole)
        __builtin_trap();
    for (const QByteArray& line : whole) {
        if (line.contains('\n') || line.contains('\r'))
            __builtin_trap();
    }
    QByteArray joined = whole.join('\n');
    const QByteArray uniform = eventStreamFuzzUniformEnds(data);
    if (uniform.endsWith('\n'))
        joined.append('\n');
    if (joined != uniform)
        __builtin_trap();
    return 0;
}
