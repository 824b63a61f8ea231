// The module's web pages as the page worker hands them over: the first byte
// picks the page (exclusive-use result, device page, partial information),
// the rest is the body as 8-bit text. The parsers may store only texts and
// bounded numbers, and the figures built from them must stay defined.
#include "tools/fuzz/FuzzSupport.h"

#include "fcs/link/ModulePages.h"
#include "platform/Text8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t page = Fuzz::takeByte(data, size);
    const QString text = Text8::decode(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    ModuleInfo info;
    switch (page % 4) {
    case 0: {
        bool heldByOther = true;
        const int result = ModulePages::ParseExclusiveResult(text, info, heldByOther);
        FUZZ_CHECK(result >= 0 && result <= 2);
        FUZZ_CHECK(heldByOther == (result == 2));
        FUZZ_CHECK(info.exclusiveReply == text);
        break;
    }
    case 1:
        ModulePages::ParseDevicePage(text, info);
        break;
    case 2:
        ModulePages::ApplyPartialInfo(text, info);
        break;
    default:
        // A page of one kind after another, as one module's pages come in.
        ModulePages::ParseDevicePage(text, info);
        ModulePages::ApplyPartialInfo(text, info);
        break;
    }
    // What the team entry and the match log make of the figures.
    (void)info.messageTotal();
    FUZZ_CHECK(ModulePages::ParseVoltage(info.batteryVoltage) >= 0);
    FUZZ_CHECK(ModulePages::ParseVoltage(info.usbVoltage) >= 0);
    for (const QString* field : {&info.status, &info.version, &info.hostname, &info.ip, &info.mac,
                                 &info.lastError, &info.batteryVoltage, &info.clientIp})
        FUZZ_CHECK(field->size() <= text.size());
    return 0;
}
