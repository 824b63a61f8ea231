// The line reader under every file the schedule reads: the lines it returns,
// put back together, must be the file (less the CR of each CR LF), however
// the device splits its reads; a line over the limit is refused, never cut.
#include "tools/fuzz/FuzzSupport.h"

#include "fcs/schedule/TextLineReader.h"
#include "platform/Text8.h"
#include "tools/fuzz/TricklingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t shape = Fuzz::takeByte(data, size);
    const qsizetype limit = 1 + Fuzz::takeByte(data, size);
    const QByteArray file = Fuzz::bytesOf(data, size);
    TricklingDevice device(file, shape);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    TextLineReader reader(device, limit);

    QByteArray rebuilt;
    QString line;
    TextLineReader::Result result;
    int lines = 0;
    while ((result = reader.readLine(line)) == TextLineReader::Result::Line) {
        FUZZ_CHECK(++lines <= file.size());
        FUZZ_CHECK(line.size() <= limit);
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
        const QByteArray bytes = Text8::encode(line);
        FUZZ_CHECK(Text8::decode(bytes) == line);
        rebuilt += bytes;
        // What the file had after the line: LF, CR LF, or nothing at its end.
        if (file.size() > rebuilt.size() && file[rebuilt.size()] == '\r'
            && (rebuilt.size() + 1 == file.size() || file[rebuilt.size() + 1] == '\n'))
            rebuilt += '\r';
        if (file.size() > rebuilt.size()) {
            FUZZ_CHECK(file[rebuilt.size()] == '\n');
            rebuilt += '\n';
        }
        FUZZ_CHECK(file.startsWith(rebuilt));
    }
    FUZZ_CHECK(result != TextLineReader::Result::Error);
    if (result == TextLineReader::Result::End) {
        FUZZ_CHECK(rebuilt == file);
    } else {
        // Refused: the next line runs past the limit.
        const qsizetype lf = file.indexOf('\n', rebuilt.size());
        const qsizetype length = (lf < 0 ? file.size() : lf) - rebuilt.size();
        FUZZ_CHECK(length > limit);
    }
    return 0;
}
