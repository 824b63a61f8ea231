// Module pages: parsing the device page and the partial information as the
// simulated module serves them, and one page fetched over loopback
// (127.0.0.120) through the libcurl client.
#include "fcs/link/ModulePages.h"
#include "platform/CurlHttpClient.h"
#include "tools/tervana-sim/ModuleWebPages.h"
#include "tools/tervana-sim/WebServer.h"

#include <benchmark/benchmark.h>

namespace {

// The counters are filled with nonzero values on each call, so the served pages carry multi-digit
// numbers; both parse benchmarks share this one static object.
ModuleCounters& busyCounters()
{
    static ModuleCounters counters;
    counters.nAutonomous = 1234;
    counters.nTeleOp = 5678;
    counters.nRecv = 7000;
    counters.nBytesRecv = 154000;
    return counters;
}

void BM_ParseDevicePage(benchmark::State& state)
{
    ModuleWebPages pages(WebPagesConfig{}, busyCounters());
    // The page is rendered once outside the loop, so only the parsing is timed.
    const QString page = QString::fromLatin1(pages.Get("/tervana/TERVANADeviceInfo.htm", QStringLiteral("10.0.0.2")).body);
    for (auto _ : state) {
        ModuleInfo info;
        ModulePages::ParseDevicePage(page, info);
        // Uses the parse result, so the compiler cannot drop the call as dead work.
        benchmark::DoNotOptimize(info.nTeleOp);
    }
}
BENCHMARK(BM_ParseDevicePage);

void BM_ApplyPartialInfo(benchmark::State& state)
{
    ModuleWebPages pages(WebPagesConfig{}, busyCounters());
    const QString page = QString::fromLatin1(pages.Get("/tervana/TERVANAPartialInfoTerse.htm", {}).body);
    for (auto _ : state) {
        ModuleInfo info;
        ModulePages::ApplyPartialInfo(page, info);
        benchmark::DoNotOptimize(info.nTeleOp);
    }
}
BENCHMARK(BM_ApplyPartialInfo);

void BM_FetchPartialInfoOverLoopback(benchmark::State& state)
{
    ModuleCounters counters;
    ModuleWebPages pages(WebPagesConfig{}, counters);
    WebServer server(pages);
    QString error;
    // Port 0 lets the server pick a free port, which is read back through server.port() for the
    // URL.
    if (!server.Start(QStringLiteral("127.0.0.120"), 0, &error)) {
        state.SkipWithError(error.toLocal8Bit().constData());
        return;
    }
    CurlHttpClient client;
    // Never set, so no request is cancelled.
    std::atomic<bool> cancel{false};
    HttpRequest request;
    request.url = ModulePages::Url(QStringLiteral("127.0.0.120"), server.port(),
                                   QLatin1String(ModulePages::kPartialInfoPath));
    for (auto _ : state) {
        const HttpResult result = client.Get(request, cancel);
        if (result.error != HttpError::kNone) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(result.text);
    }
    // Stopped only after the loop, including when a failed request breaks out early.
    server.Stop();
}
// Each iteration is a full HTTP round trip over loopback, so the count is fixed and the times are
// shown in microseconds.
BENCHMARK(BM_FetchPartialInfoOverLoopback)->Unit(benchmark::kMicrosecond)->Iterations(200);
}

BENCHMARK_MAIN();
