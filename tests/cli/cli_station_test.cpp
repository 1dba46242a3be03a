// A whole station checked by `vordex-cli check`: its three bases on the private
// server, each reached through a relay of the test's own. Slowed so that the
// first base answers last and the last one first, the station's output stays
// the station's output checked without delay, in base order, and one base that
// fails leaves the others' results whole. A station whose server is dead, or
// whose port drops packets, ends within one bound for all its bases.
#include "programfolder.h"

#include "cli/check.h"
#include "conntest/conntest.h"
#include "net/netns.h"
#include "station/fields.h"
#include "support/deadservers.h"
#include "support/delayrelay.h"
#include "support/fbserver.h"
#include "support/loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace vordex::cli {
namespace {

using conntest::Base;
using std::chrono::milliseconds;

constexpr std::size_t kBases = std::size(conntest::kBaseTable);

// The settings key of a base's field (its server's or its folder's).
std::string keyOf(std::string station::StationFields::*member) {
    for (const station::FieldDef& d : station::kFieldTable)
        if (d.text == member)
            return d.key;
    ADD_FAILURE() << "no key for a base's field";
    return {};
}

// The output with its elapsed times put to 0: the text's "Tempo: N ms",
// the JSON's "elapsed_ms", and the seconds of the result line.
std::string masked(const std::string& out) {
    static const std::regex times(
        R"((Tempo: )\d+( ms)|("elapsed_ms":)\d+|(estabelecida em )\d+( segundos))");
    return std::regex_replace(out, times, "$01$03$040$02$05");
}

// The blocks of the text output, one per base in the order they are printed
// (each from its "BASE ...: OK" line to the next one), keyed by the label.
std::vector<std::pair<std::string, std::string>> textBlocks(const std::string& out) {
    std::vector<std::pair<std::string, std::size_t>> starts;
    for (const conntest::BaseDef& d : conntest::kBaseTable)
        for (std::size_t at = out.find(std::string("\n") + d.label + ": "); at != std::string::npos;
             at = out.find(std::string("\n") + d.label + ": ", at + 1))
            starts.emplace_back(d.label, at);
    std::sort(starts.begin(), starts.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::pair<std::string, std::string>> blocks;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1].second : out.size();
        blocks.emplace_back(starts[i].first, out.substr(starts[i].second, end - starts[i].second));
    }
    return blocks;
}

class StationCheck : public ::testing::Test {
protected:
    void SetUp() override {
        const test::FbServer& fb = test::fbServer();
        if (!fb.missing.empty())
            GTEST_FAIL() << "The private Firebird server is not running (" << fb.missing
                         << "): run scripts/test.sh.";
        app = platform::getEnv("VORDEX_TEST_FB_APP_PASSWORD").value_or("");
        data = platform::getEnv("VORDEX_TEST_FB_DATA").value_or("") + "/";
        const auto port = static_cast<std::uint16_t>(std::stoi(fb.port));
        for (auto& relay : relays)
            relay = std::make_unique<test::DelayRelay>(port, milliseconds(0));
        s.passwords(app, fb.adminPassword);
        s.set("Ano", platform::getEnv("VORDEX_TEST_FB_YEAR").value_or(""));
        s.set("SO_Servidor", "LINUX");
        s.set("DLL", fb.client);
        s.set("FotosDB", "");
        s.set("TERMINAL_SERVICES", "N");
        for (std::size_t i = 0; i < kBases; ++i) {
            s.set(keyOf(conntest::kBaseTable[i].server), relayed(i));
            s.set(keyOf(conntest::kBaseTable[i].path), data);
        }
        // The system's account exists before the runs below.
        ASSERT_EQ(s.run({"check", "--base", "dados", "--provision"}).status, 0);
        station = test::readBytes(s.ini());
    }

    // The server field that names base i's relay.
    std::string relayed(std::size_t i) const {
        return "127.0.0.1/" + std::to_string(relays[i]->port());
    }

    // Each relay's delay, in base order.
    void delays(const std::array<int, kBases>& ms) {
        for (std::size_t i = 0; i < kBases; ++i)
            relays[i]->setDelay(milliseconds(ms[i]));
    }

    // Runs the command on the station as it was set up (a run that records
    // changes it), through relays with these delays. The settings file after
    // the run is kept in `after`.
    test::Output runOn(const std::array<int, kBases>& ms, const std::vector<std::string>& args,
                       std::string* after = nullptr) {
        test::writeBytes(s.ini(), station);
        delays(ms);
        std::array<std::uint64_t, kBases> before{};
        for (std::size_t i = 0; i < kBases; ++i)
            before[i] = relays[i]->counts().connections;
        test::Output r = s.run(args);
        if (after)
            *after = test::readBytes(s.ini());
        carried.clear();
        for (std::size_t i = 0; i < kBases; ++i)
            carried.push_back(relays[i]->counts().connections - before[i]);
        return r;
    }

    // No delay, and the first base delayed most: the bases answer in reverse
    // order when they are asked at once.
    static constexpr std::array<int, kBases> kNoDelay{0, 0, 0};
    static constexpr std::array<int, kBases> kReverse{30, 15, 0};

    test::CliStation s;
    std::string app, data;
    std::array<std::unique_ptr<test::DelayRelay>, kBases> relays;
    std::string station;                // the settings file as set up
    std::vector<std::uint64_t> carried; // connections each relay carried in the last run
};

// The station's output, text and JSON, read-only and recording: the same
// bytes whether the bases answer at once or the first one last.
TEST_F(StationCheck, OutputStaysInBaseOrderWhenTheBasesAnswerInReverse) {
    const std::vector<std::vector<std::string>> commands = {
        {"check"},
        {"check", "--json", "--base", kAllBases},
        {"check", "--provision"},
        {"check", "--json", "--provision", "--save"},
    };
    for (const auto& args : commands) {
        std::string command;
        for (const auto& a : args)
            command += a + " ";
        SCOPED_TRACE(command);
        std::string iniAtOnce, iniReversed;
        const auto atOnce = runOn(kNoDelay, args, &iniAtOnce);
        ASSERT_EQ(atOnce.status, 0) << atOnce.out << atOnce.err;
        const auto reversed = runOn(kReverse, args, &iniReversed);
        // Each base went by its relay (a recording run names the photos base
        // on the main server, as the set-up does).
        const bool records = std::find(args.begin(), args.end(), "--save") != args.end();
        for (std::size_t i = 0; i < kBases; ++i)
            EXPECT_EQ(carried[i] > 0, !records || conntest::kBaseTable[i].base != Base::Fotos)
                << conntest::kBaseTable[i].name;
        EXPECT_EQ(reversed.status, atOnce.status);
        EXPECT_EQ(masked(reversed.out), masked(atOnce.out));
        EXPECT_EQ(reversed.err, atOnce.err);
        EXPECT_EQ(iniReversed, iniAtOnce) << "the same values recorded";
        // In base order, each once.
        if (std::find(args.begin(), args.end(), "--json") != args.end()) {
            const auto j = reversed.json();
            ASSERT_EQ(j["bases"].size(), kBases) << reversed.out;
            for (std::size_t i = 0; i < kBases; ++i)
                EXPECT_EQ(j["bases"][i]["base"], conntest::kBaseTable[i].name);
        } else {
            const auto blocks = textBlocks(reversed.out);
            ASSERT_EQ(blocks.size(), kBases) << reversed.out;
            for (std::size_t i = 0; i < kBases; ++i)
                EXPECT_EQ(blocks[i].first, conntest::kBaseTable[i].label);
        }
    }
}

// One base that fails, the first, the middle or the last: the run reports the
// failure, the same with or without delays, and the other bases' results are
// those of the healthy station, whole.
TEST_F(StationCheck, OneFailingBaseLeavesTheOthersWhole) {
    test::TempDir empty;
    test::LoopbackPort refusing(false);
    const std::string missing = empty.path() + "nao existe/";
    const auto healthyText = runOn(kNoDelay, {"check"});
    const auto healthyJson = runOn(kNoDelay, {"check", "--json"});
    ASSERT_EQ(healthyText.status, 0) << healthyText.out;
    ASSERT_EQ(healthyJson.status, 0) << healthyJson.out;
    const auto healthyBlocks = textBlocks(masked(healthyText.out));
    const auto healthyBases = nlohmann::json::parse(masked(healthyJson.out))["bases"];
    struct Case {
        const char* what;
        Base failing;
        std::function<void()> arrange;
    } cases[] = {
        {"the data base's folder does not exist", Base::Dados,
         [&] { s.set(keyOf(&station::StationFields::edCaminho), missing); }},
        {"the TABDEF server refuses the connection", Base::Tabdef,
         [&] {
             s.set(keyOf(&station::StationFields::edServidorTABDEF),
                   "127.0.0.1/" + std::to_string(refusing.port()));
         }},
        {"the photos base's folder does not exist", Base::Fotos,
         [&] { s.set(keyOf(&station::StationFields::edCaminhoFOTOS), missing); }},
    };
    const std::string healthyStation = station;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeBytes(s.ini(), healthyStation);
        c.arrange();
        station = test::readBytes(s.ini());
        const auto failing = static_cast<std::size_t>(c.failing);
        for (const bool json : {false, true}) {
            const std::vector<std::string> args = json ? std::vector<std::string>{"check", "--json"}
                                                       : std::vector<std::string>{"check"};
            const auto atOnce = runOn(kNoDelay, args);
            const auto reversed = runOn(kReverse, args);
            EXPECT_EQ(atOnce.status, 1) << atOnce.out;
            EXPECT_EQ(reversed.status, 1) << reversed.out;
            EXPECT_EQ(masked(reversed.out), masked(atOnce.out));
            if (json) {
                const auto bases = nlohmann::json::parse(masked(reversed.out))["bases"];
                ASSERT_EQ(bases.size(), kBases) << reversed.out;
                for (std::size_t i = 0; i < kBases; ++i) {
                    if (i == failing) {
                        EXPECT_EQ(bases[i]["ok"], false) << bases[i].dump(2);
                        EXPECT_FALSE(bases[i]["error"].get<std::string>().empty());
                    } else {
                        EXPECT_EQ(bases[i], healthyBases[i]) << conntest::kBaseTable[i].name;
                    }
                }
            } else {
                const auto blocks = textBlocks(masked(reversed.out));
                ASSERT_EQ(blocks.size(), kBases) << reversed.out;
                for (std::size_t i = 0; i < kBases; ++i) {
                    if (i == failing) {
                        EXPECT_NE(blocks[i].second.find(": FALHOU\n"), std::string::npos)
                            << blocks[i].second;
                        EXPECT_NE(blocks[i].second.find("  Erro:\n"), std::string::npos)
                            << blocks[i].second;
                    } else {
                        EXPECT_EQ(blocks[i], healthyBlocks[i]);
                    }
                }
            }
        }
    }
}

// A dead station: its three bases on a server that takes the connection and
// never answers, or on a port whose packets vanish (in a private network
// namespace, as root). The whole check ends within one bound, not one per
// base, and each base names the server that did not answer.
TEST_F(StationCheck, ADeadStationEndsWithinOneBound) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    const test::DeadServers dead; // in the private network, where the check runs
    struct Case {
        const char* what;
        std::string server;
        const char* code;
    } cases[] = {
        {"server that never answers", dead.silentServer(), "server_silent"},
        {"port that drops packets", dead.droppedServer(), "port_dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeBytes(s.ini(), station);
        for (const conntest::BaseDef& d : conntest::kBaseTable)
            s.set(keyOf(d.server), c.server);
        const auto start = std::chrono::steady_clock::now();
        const auto r = s.run({"check", "--json", "--base", kAllBases});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(std::chrono::duration_cast<milliseconds>(took).count(),
                  test::DeadServers::kBound.count())
            << "ms";
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const auto j = r.json();
        ASSERT_EQ(j["bases"].size(), kBases) << r.out;
        for (std::size_t i = 0; i < kBases; ++i) {
            const auto& b = j["bases"][i];
            EXPECT_EQ(b["base"], conntest::kBaseTable[i].name);
            EXPECT_EQ(b["ok"], false) << b.dump(2);
            EXPECT_EQ(b["cause_code"], c.code) << b.dump(2);
            EXPECT_NE(b["error"].get<std::string>().find("O servidor " + c.server +
                                                         " não respondeu em 10 s."),
                      std::string::npos)
                << b.dump(2);
        }
    }
}

} // namespace
} // namespace vordex::cli
