// The cost of one script call of a bound no-op member through the
// trampoline, against a plain engine function callback, and the cost of
// making a script view and evaluating an empty script.

#include "BenchSetUp.h"
#include "host/QZBindingBase.h"
#include "host/QZBindingRegistry.h"
#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "platform/system/Bundle.h"
#include "platform/runloop/DisplayRefresh.h"
#include "platform/Log.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A binding class whose only script member, noop, does nothing and returns no value, so a call
// from script measures the member trampoline alone.
class BenchThing : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }
    JSValueRef _func_noop(JSContextRef, size_t, const JSValueRef[]) { return nullptr; }
};

// The member table and class info that BenchView registers before the script runs new
// Quazel.BenchThing(); the base class's info is given as the parent.
constexpr QZBindingMember kMembers[] = {QZFunction<&BenchThing::_func_noop>("noop")};
const QZBindingClassInfo BenchThing::classInfo = {"BenchThing", &QZBindingBase::classInfo, kMembers,
                                                  &QZMakeBinding<BenchThing>};

// The baseline: an engine callback with no binding layer, installed as the global plain.
JSValueRef plainNoop(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*)
{
    return JSValueMakeUndefined(context);
}

constexpr int kCallsPerRun = 10000;

// Built once, through benchView. The class is registered, and the global plain is set, before the
// script defines callBound and callPlain.
struct BenchView {
    BenchView()
    {
        quietHeadlessSetUp();
        QZBindingRegistry::registerClass(BenchThing::classInfo);
        view = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 568});
        JSGlobalContextRef ctx = view->jsGlobalContext();
        JSObjectRef plain = JSObjectMakeFunctionWithCallback(ctx, QZJSString("plain"), plainNoop);
        JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), QZJSString("plain"), plain, 0, nullptr);
        view->evaluateScript(std::string(
            "var thing = new Quazel.BenchThing();"
            "function callBound(n) { for (var i = 0; i < n; ++i) thing.noop(); }"
            "function callPlain(n) { for (var i = 0; i < n; ++i) plain(); }"));
    }
    // Looks the named global up and calls it with kCallsPerRun. Nothing is checked, so the name
    // must be one that the constructor's script defined.
    void run(const char* function)
    {
        JSGlobalContextRef ctx = view->jsGlobalContext();
        JSValueRef fn = JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx), QZJSString(function), nullptr);
        JSValueRef count = JSValueMakeNumber(ctx, kCallsPerRun);
        JSObjectCallAsFunction(ctx, JSValueToObject(ctx, fn, nullptr), nullptr, 1, &count, nullptr);
    }
    std::shared_ptr<QZJavaScriptView> view;
};

// A function-local static, so the view and script are set up on first use and shared by all three
// benchmarks, outside their timed loops.
BenchView& benchView()
{
    static BenchView instance;
    return instance;
}

void BM_BoundMemberCall(benchmark::State& state)
{
    BenchView& bench = benchView();
    for (auto _ : state)
        bench.run("callBound");
    // Counts every script call as an item, so the reported rate is per call, not per loop of
    // 10000.
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_BoundMemberCall);

void BM_PlainCallbackCall(benchmark::State& state)
{
    BenchView& bench = benchView();
    for (auto _ : state)
        bench.run("callPlain");
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_PlainCallbackCall);

void BM_CreateViewAndEvaluateEmptyScript(benchmark::State& state)
{
    // Only makes sure the one-time setup (quiet logging, class registration) is done before timing
    // starts, so it does not land in the first iteration.
    benchView();
    for (auto _ : state) {
        auto view = std::make_shared<QZJavaScriptView>(platform::Rect{0, 0, 320, 568});
        view->evaluateScript(std::string(" "));
        benchmark::DoNotOptimize(view.get());
    }
}
BENCHMARK(BM_CreateViewAndEvaluateEmptyScript)->Unit(benchmark::kMillisecond);

} // namespace
