// The program ends on SIGTERM and SIGINT as on its close box, with the exit
// save, from every state a user can leave it in: a box open, the ping window,
// the port probe, the folder picker, the clean-up window with its run and its
// wait window. Only clicks reach those states, so the program runs in a child
// process of this test program: the program's own code from the start to the
// end, the clicks made by the child once the window is shown.
#include "app/mainwindow.h"
#include "app/programa.h"
#include "cleanup/ui/limpausrwin.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"
#include "net/ui/pingwindow.h"
#include "net/ui/probewindow.h"
#include "net/ui/waitwindow.h"
#include "platform/cleanup.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "station/fields.h"
#include "support/controls.h"
#include "support/tempdir.h"
#include "support/waitexit.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vordex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::waitExit;

// Files of the child's program folder: the child writes kPronto, holding the
// server it typed, once its state is reached (whole: written by a rename).
constexpr const char* kPronto = "pronto";
constexpr const char* kPerfis = "perfis/";
// Profiles of the slow first pass: far more than a run can go through within
// the test's bound.
constexpr int kPerfisLentos = 80;
constexpr int kApagaLentoMs = 1000;

// ---------------------------------------------------------------- the child

// Blocks every echo until the window cancels it: a ping run that lasts.
class EcoParado : public net::EchoClient {
public:
    void setHost(const std::string&) override {}
    std::optional<net::ReplyStatus> ping() override {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return cancelado_; });
        return std::nullopt;
    }
    void cancel() override {
        std::lock_guard lock(m_);
        cancelado_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool cancelado_ = false;
};

// The boxes of the program, save those a state answers as its user did:
// the clean-up's question with Yes, or every box.
class Respostas : public MessageBoxService {
public:
    Respostas(std::shared_ptr<MessageBoxService> real, bool sim, bool todas)
        : real_(std::move(real)), sim_(sim), todas_(todas) {}
    MsgResult show(const MessageRequest& r) override {
        if (sim_ && r.icon == MsgIcon::Question && r.buttons == MsgButtons::YesNo)
            return MsgResult::Yes;
        if (todas_)
            return r.defaultButton;
        return real_->show(r);
    }

private:
    std::shared_ptr<MessageBoxService> real_;
    bool sim_;
    bool todas_;
};

// A port that takes no more connections: its queue is full, so a connect
// to it waits until its own time limit.
int portaCheia() {
    const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (escuta < 0 || ::bind(escuta, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
        ::listen(escuta, 0) != 0 || ::getsockname(escuta, reinterpret_cast<sockaddr*>(&a), &n))
        return -1;
    for (int i = 0; i < 4; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    return ntohs(a.sin_port);
}

template <class W> W* modal() {
    return qobject_cast<W*>(QApplication::activeModalWidget());
}

// The clean-up window, running or not, and the status of its first profile.
bool limpeza(bool executando, const char* statusDoPrimeiro) {
    auto* w = cleanup::ui::frmLimpaUsrWin;
    return w && w->executando() == executando &&
           test::control<QTreeWidget>(*w, "ListView1")->topLevelItemCount() > 0 &&
           test::control<QTreeWidget>(*w, "ListView1")->topLevelItem(0)->text(1) ==
               QString::fromUtf8(statusDoPrimeiro);
}

// One state: the click that leads to it, and when it is reached.
struct Estado {
    std::function<void(app::TFRMVORDEX&)> clique;
    std::function<bool(app::TFRMVORDEX&)> pronto;
    bool sim = false;   // the clean-up's question is answered Yes
    bool todas = false; // every box is answered at once
};

void clicaLimpeza(app::TFRMVORDEX& j) {
    test::control<QToolButton>(j, "sbLimpaUsrWin")->click();
}

const std::map<std::string, Estado>& estados() {
    using J = app::TFRMVORDEX;
    static const std::map<std::string, Estado> m{
        // The clean-up's question.
        {"pergunta", {clicaLimpeza, [](J&) { return modal<QMessageBox>() != nullptr; }}},
        // The run in its waits after starting the batch, the wait window shown.
        {"limpeza", {clicaLimpeza, [](J&) { return limpeza(true, cleanup::kStatusErro); }, true}},
        // The run in its first pass (reported by the slow deletion itself).
        {"passada", {clicaLimpeza, [](J&) { return false; }, true}},
        // The run's end box over the clean-up window.
        {"fim",
         {clicaLimpeza, [](J&) { return cleanup::ui::frmLimpaUsrWin && modal<QMessageBox>(); },
          true}},
        // The clean-up window shown, its run not started yet (its timer is
        // made long for that).
        {"antes",
         {clicaLimpeza,
          [](J&) {
              auto* w = cleanup::ui::frmLimpaUsrWin;
              return w && modal<cleanup::ui::TfrmLimpaUsrWin>() == w &&
                     test::control<QTimer>(*w, "Timer1")->isActive();
          },
          true}},
        // The clean-up window left open after its run.
        {"aberta",
         {clicaLimpeza,
          [](J&) {
              return limpeza(false, cleanup::kStatusLimpo) &&
                     modal<cleanup::ui::TfrmLimpaUsrWin>() == cleanup::ui::frmLimpaUsrWin;
          },
          true, true}},
        // A ping run that waits for its echo.
        {"ping",
         {[](J& j) { test::control<QPushButton>(j, "BitBtn3")->click(); },
          [](J&) {
              auto* w = modal<net::TFRMPING>();
              return w && w->emExecucao();
          }}},
        // A port probe whose connection waits.
        {"porta",
         {[](J& j) { test::control<QPushButton>(j, "BitBtn4")->click(); },
          [](J&) { return net::frmTestaPorta && net::frmTestaPorta->testando(); }}},
        // The pickers.
        {"pasta",
         {[](J& j) { test::control<QPushButton>(j, "Button1")->click(); },
          [](J&) { return modal<QFileDialog>() != nullptr; }}},
        {"arquivo",
         {[](J& j) { test::control<QPushButton>(j, "Button2")->click(); },
          [](J&) { return modal<QFileDialog>() != nullptr; }}},
        // A box of the connection test (its client library is missing): the
        // window's close waits for the test's end.
        {"teste",
         {[](J& j) { test::control<QPushButton>(j, "BitBtn2")->click(); },
          [](J& j) { return j.testando() && modal<QMessageBox>(); }}},
    };
    return m;
}

// Runs the program with the clicks that lead to `nome`; writes kPronto, with
// the server typed, once the state is reached.
int filho(const std::string& nome, const std::string& pasta) {
    const auto it = estados().find(nome);
    if (it == estados().end())
        return 91;
    const Estado& estado = it->second;
    platform::setProgramDirOverride(pasta);
    net::setEchoClientFactory([] { return std::make_unique<EcoParado>(); });

    std::string servidor = "srv-" + nome + "/3051";
    if (nome == "porta") {
        const int porta = portaCheia();
        if (porta < 0)
            return 90;
        servidor = "127.0.0.1/" + std::to_string(porta);
    }
    if (nome == "antes")
        cleanup::ui::TfrmLimpaUsrWin::intervaloTimer() = 60000;
    auto& ganchos = cleanup::ui::TfrmLimpaUsrWin::ganchosPadrao();
    ganchos.iniciaProcesso = [](const std::string&, const std::string&, bool) { return true; };
    if (nome == "limpeza") // every folder survives: the run starts the batch and waits
        ganchos.apagaAbaixo = [](const std::string&, const std::vector<std::string>&) {
            return false;
        };
    // A slow deletion of each folder, on the window's thread where no event
    // loop runs: the state is reported from the first one.
    if (nome == "passada")
        ganchos.apagaAbaixo = [pasta, servidor](const std::string&,
                                                const std::vector<std::string>&) {
            if (!platform::fileExists(pasta + kPronto))
                platform::writeFileAtomic(pasta + kPronto, servidor);
            std::this_thread::sleep_for(std::chrono::milliseconds(kApagaLentoMs));
            return false;
        };

    static char programa[] = "vordex";
    static char* argv[] = {programa, nullptr};
    return app::programa(1, argv, [&](app::TFRMVORDEX& janela) {
        setMessageBoxService(std::make_shared<Respostas>(
            std::make_shared<vordex::ui::QtMessageBoxService>(), estado.sim, estado.todas));
        // The user types the server: the exit save must write it.
        test::control<QLineEdit>(janela, "edServidor")->setText(QString::fromStdString(servidor));
        janela.marcaConhecido(station::Field::Servidor);
        // Polled from every event loop, the run's waits included.
        auto* vigia = new QTimer(&janela);
        QObject::connect(vigia, &QTimer::timeout, [&janela, vigia, &estado, pasta, servidor] {
            if (!estado.pronto(janela))
                return;
            vigia->stop();
            platform::writeFileAtomic(pasta + kPronto, servidor);
        });
        vigia->start(20);
        QTimer::singleShot(0, &janela, [&janela, &estado] { estado.clique(janela); });
    });
}

// ---------------------------------------------------------------- the tests

std::string readIni(const std::string& path, const char* section, const char* key) {
    return IniFile(path).readString(section, key, "<ausente>");
}

struct Caso {
    const char* estado;
    std::vector<int> sinais; // sent one after the other
};

std::string nomeDoCaso(const Caso& caso) {
    std::string nome = caso.estado;
    for (int s : caso.sinais)
        nome += s == SIGTERM ? "_Term" : "_Int";
    return nome;
}

void PrintTo(const Caso& caso, std::ostream* os) {
    *os << nomeDoCaso(caso);
}

class Encerramento : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override {
        test::writeBytes(prog.file("ZOLT.INI"),
                         "[ZOLT]\r\nAno=2024\r\nSO_Servidor=LINUX\r\nTipo=SERVIDOR\r\n"
                         "Servidor=srv-antes/3050\r\nCaminho_Base_Dados=/srv/zolt/\r\n"
                         "DLL=/opt/fb/libfbclient.so.2\r\n");
        // The clean-up's machine: the current user joao, and profiles whose
        // system folders exist.
        const std::string estado = GetParam().estado;
        const int perfis = estado == "passada" ? kPerfisLentos : 1;
        for (int i = 0; i < perfis; ++i)
            fs::create_directories(prog.path() + kPerfis + "u" + std::to_string(i) +
                                   "/.config/Tavrosel/ZOLT_8");
        fs::create_directories(prog.path() + kPerfis + "joao/.config");
    }

    pid_t start() {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("USERNAME", "joao", 1);
            ::setenv("APPDATA", (prog.path() + kPerfis + "joao/.config").c_str(), 1);
            for (const char* v : {"USERDOMAIN", "VORDEX_MAKER_DOMAIN", "VORDEX_APP_PASSWORD",
                                  "VORDEX_ADMIN_PASSWORD", "FIREBIRD"})
                ::unsetenv(v);
            if (::chdir(prog.path().c_str()) != 0)
                ::_exit(126);
            ::execl(self.c_str(), self.c_str(), "--programa", GetParam().estado,
                    prog.path().c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    test::TempDir prog;
};

TEST_P(Encerramento, TerminaComOSalvamentoDeSaida) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    const auto ate = Clock::now() + std::chrono::seconds(60);
    while (!fs::exists(prog.file(kPronto)) && Clock::now() < ate) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            FAIL() << "the program ended before its state was reached: " << status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!fs::exists(prog.file(kPronto))) {
        waitExit(pid, std::chrono::seconds(0));
        FAIL() << "the state was not reached";
    }
    const std::string servidor = test::readBytes(prog.file(kPronto));

    for (int sinal : GetParam().sinais) {
        ASSERT_EQ(::kill(pid, sinal), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Generous: a state that ended by itself takes far longer than this
    // (the slow first pass, over a minute); an ended request takes moments.
    EXPECT_EQ(waitExit(pid, std::chrono::seconds(40)), 0);

    // The exit save wrote the window's fields: the main settings and system.ini.
    EXPECT_EQ(readIni(prog.file("ZOLT.INI"), "ZOLT", "Servidor"), servidor);
    EXPECT_EQ(readIni(prog.file("system.ini"), "SYSTEM", "Servidor"), servidor);
    EXPECT_EQ(readIni(prog.file("system.ini"), "SYSTEM", "Caminho"), "/srv/zolt/ARQ2024/");
    EXPECT_EQ(readIni(prog.file("system.ini"), "SYSTEM", "DLL"), "/opt/fb/libfbclient.so.2");
    // A batch of the clean-up never stays behind.
    EXPECT_FALSE(fs::exists(prog.file(cleanup::nomeLote())));
}

const std::vector<int> kTerm{SIGTERM};
const std::vector<int> kInt{SIGINT};
// Ctrl-C through the demo script: the terminal's SIGINT, then the script's TERM.
const std::vector<int> kIntETerm{SIGINT, SIGTERM};

INSTANTIATE_TEST_SUITE_P(EstadosESinais, Encerramento,
                         ::testing::ValuesIn(std::vector<Caso>{
                             {"limpeza", kTerm},  {"limpeza", kInt},  {"limpeza", kIntETerm},
                             {"passada", kTerm},  {"passada", kInt},  {"passada", kIntETerm},
                             {"fim", kTerm},      {"fim", kInt},      {"fim", kIntETerm},
                             {"pergunta", kTerm}, {"pergunta", kInt}, {"pergunta", kIntETerm},
                             {"ping", kTerm},     {"ping", kInt},     {"ping", kIntETerm},
                             {"porta", kTerm},    {"porta", kInt},    {"porta", kIntETerm},
                             {"pasta", kTerm},    {"pasta", kInt},    {"pasta", kIntETerm},
                             {"arquivo", kTerm},  {"arquivo", kInt},  {"arquivo", kIntETerm},
                             {"antes", kTerm},    {"antes", kInt},    {"antes", kIntETerm},
                             {"aberta", kTerm},   {"aberta", kInt},   {"aberta", kIntETerm},
                             {"teste", kTerm},    {"teste", kInt},    {"teste", kIntETerm},
                         }),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                             return nomeDoCaso(info.param);
                         });

} // namespace
} // namespace vordex

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--programa")
        return vordex::filho(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
