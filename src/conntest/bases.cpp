#include "conntest/bases.h"

#include "db/connection.h"

#include <system_error>
#include <thread>

namespace vordex::conntest {

namespace {

using Clock = std::chrono::steady_clock;

// The result panel, as lines in memory.
class LinesView : public RunView {
public:
    void addLine(const std::string& line) override { lines.push_back(line); }
    void clearLines() override { lines.clear(); }

    std::vector<std::string> lines;
};

// The boxes of one base's run, kept; each answered with its default button,
// as nobody is there to answer.
class KeptBoxes : public MessageBoxService {
public:
    MsgResult show(const MessageRequest& request) override {
        shown.push_back(request);
        return request.defaultButton;
    }
    std::vector<MessageRequest> shown;
};

// One base's run on the calling thread, with its own connection, state and boxes.
BaseOutcome runBase(Base base, station::StationFields& fields,
                    const std::vector<std::string>& params, RunOptions options,
                    const AccountStep* account, Clock::time_point start) {
    BaseOutcome o;
    o.base = base;
    KeptBoxes boxes;
    const ThreadMessageBoxes boxScope(boxes);
    LinesView view;
    RunState state;
    TFDConnection connection;
    connection.setParams(params);
    ConnectionTestRun run(fields, connection, view, state, options);
    if (account)
        run.useAccountStep(*account);
    try {
        o.ok = run.run(base);
    } catch (...) {
        o.failure = std::current_exception();
    }
    try {
        connection.close();
    } catch (...) { // the run's own outcome is what counts
    }
    o.step = run.step();
    o.database = run.database();
    o.versions = run.versions();
    o.serverCode = state.FsiglaCnxFireBird;
    o.lines = std::move(view.lines);
    o.boxes = std::move(boxes.shown);
    o.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return o;
}

} // namespace

std::vector<BaseOutcome> testBases(station::StationFields& fields, const std::vector<Base>& bases,
                                   const std::vector<std::string>& params, RunOptions options) {
    const auto start = Clock::now();
    std::vector<BaseOutcome> outcomes(bases.size());
    auto oneAfterAnother = [&](const AccountStep* account) {
        for (std::size_t i = 0; i < bases.size(); ++i)
            outcomes[i] =
                runBase(bases[i], fields, params, options, account, i == 0 ? start : Clock::now());
        return outcomes;
    };

    // A refused client library stops every run at its first step, with its box.
    {
        KeptBoxes boxes;
        const ThreadMessageBoxes boxScope(boxes);
        TFDConnection unused;
        LinesView view;
        RunState state;
        if (!ConnectionTestRun(fields, unused, view, state, options).checkClientLibrary())
            return oneAfterAnother(nullptr);
    }
    std::optional<AccountStep> account;
    if (options.provision)
        account = makeSureOfAccount(fields);
    const AccountStep* done = account ? &*account : nullptr;
    // Without the account every run stops at once; the photos set-up changes
    // the fields of the bases after it.
    if (bases.size() < 2 || (account && account->failure) ||
        (options.record && photosSetupPending()))
        return oneAfterAnother(done);

    // Each thread works on a copy of the fields; the system may refuse a
    // thread, and then the calling one runs what is left.
    std::vector<std::thread> threads;
    std::size_t started = 0;
    try {
        for (; started < bases.size(); ++started)
            threads.emplace_back([&, i = started, own = fields]() mutable {
                outcomes[i] = runBase(bases[i], own, params, options, done, start);
            });
    } catch (const std::system_error&) {
    }
    for (std::size_t i = started; i < bases.size(); ++i) {
        station::StationFields own = fields;
        outcomes[i] = runBase(bases[i], own, params, options, done, start);
    }
    for (std::thread& t : threads)
        t.join();
    return outcomes;
}

} // namespace vordex::conntest
