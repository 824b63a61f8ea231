// The line reader under every file the schedule reads: the lines it returns
// must be the file, however the device splits its reads: after a leading
// byte-order mark, each line as its bytes read (UTF-8, or else Latin-1), less
// the CR of each CR LF; a blank line reads as empty, and blank lines at the
// end are no lines. A line over the limit is refused, never cut.
#include "tools/fuzz/FuzzSupport.h"

#include "fcs/schedule/TextLineReader.h"
#include "platform/Text8.h"
#include "tools/fuzz/TricklingDevice.h"

#include <algorithm>

namespace {
bool blank(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t shape = Fuzz::takeByte(data, size);
    const qsizetype limit = 1 + Fuzz::takeByte(data, size);
    const QByteArray file = Fuzz::bytesOf(data, size);
    TricklingDevice device(file, shape);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    TextLineReader reader(device, limit);

    qsizetype pos = file.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString line;
    TextLineReader::Result result;
    int lines = 0;
    while ((result = reader.readLine(line)) == TextLineReader::Result::Line) {
        FUZZ_CHECK(++lines <= file.size());
        FUZZ_CHECK(line.size() <= limit);
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
        FUZZ_CHECK(reader.lineNumber() == lines);
        const qsizetype lf = file.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? file.size() : lf;
        QByteArrayView bytes = QByteArrayView(file).sliced(pos, end - pos);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (line.isEmpty()) {
            // Blank, or a mark alone (a joined file's mark on its own line).
            FUZZ_CHECK(blank(bytes) || (bytes.isValidUtf8() && QString::fromUtf8(bytes).isEmpty()));
        } else {
            // A mark at the head of a later line (files joined together) is
            // dropped as the one at the head of the file is.
            const bool asUtf8 = bytes.isValidUtf8() && line == QString::fromUtf8(bytes);
            const bool asLatin1 = std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 256; })
                                  && Text8::encode(line) == bytes;
            FUZZ_CHECK(asUtf8 || asLatin1);
        }
        pos = lf < 0 ? file.size() : lf + 1;
    }
    FUZZ_CHECK(result != TextLineReader::Result::Error);
    if (result == TextLineReader::Result::End) {
        FUZZ_CHECK(blank(QByteArrayView(file).sliced(pos)));
    } else {
        // Refused: the next line runs past the limit.
        const qsizetype lf = file.indexOf('\n', pos);
        const qsizetype length = (lf < 0 ? file.size() : lf) - pos;
        FUZZ_CHECK(length > limit);
    }
    return 0;
}
