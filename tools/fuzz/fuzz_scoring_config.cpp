// Scoring-server configuration files ("ssc") and the configuration block of
// a match file, read line by line as the program reads them. The first byte
// shapes the reads of the device (short reads split lines anywhere).
#include "tools/fuzz/FuzzSupport.h"

#include "fcs/schedule/ScoringConfig.h"
#include "fcs/schedule/TextLineReader.h"
#include "tools/fuzz/TricklingDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t shape = Fuzz::takeByte(data, size);
    TricklingDevice device(Fuzz::bytesOf(data, size), shape);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    TextLineReader reader(device, 64 + shape * 16);

    ScoringConfig config;
    ReadScoringConfig(reader, config);
    FUZZ_CHECK(config.autonomousSeconds >= 1 && config.autonomousSeconds < 3600);
    FUZZ_CHECK(config.teleopSeconds >= 1 && config.teleopSeconds < 3600);
    FUZZ_CHECK(config.warningSeconds >= 1 && config.warningSeconds < 3600);
    FUZZ_CHECK(!config.password.contains(QLatin1Char('\n')));
    FUZZ_CHECK(config.password.size() <= 64 + shape * 16);
    // The rest of the file reads on after the block.
    QString line;
    while (reader.readLine(line) == TextLineReader::Result::Line)
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')));
    return 0;
}
