// TFRMVORDEX: the tool's one window. It shows the station's connection
// settings, loads them when shown and saves them when it goes away; the
// decisions live in station/, the window maps its widgets to that record.
#pragma once

#include "conntest/run.h"
#include "station/fields.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <exception>
#include <memory>

class QLineEdit;

namespace Ui {
class TFRMVORDEX;
}
namespace vordex {
class TFDConnection;
}
namespace vordex::controls {
class ImageList;
class TEvHintBalloon;
} // namespace vordex::controls

namespace vordex::app {

class TFRMVORDEX : public QWidget {
    Q_OBJECT
public:
    // `argumentos` is the command line (program name first); by default the
    // application's.
    explicit TFRMVORDEX(QStringList argumentos = {}, QWidget* parent = nullptr);
    ~TFRMVORDEX() override;

    // The fields as a plain record, and back.
    station::StationFields campos() const;
    void mostraCampos(const station::StationFields& campos);
    // One field's control shows its value in `campos`.
    void mostraCampo(station::Field field, const station::StationFields& campos);
    // Fields whose value is known (loaded, or set by the user or the tool).
    const station::FieldSet& camposConhecidos() const { return conhecidos_; }
    // True once loading ran to its end.
    bool carregado() const { return carregado_; }

    // "1.0.0.1": the version compiled into the program.
    static QString getVersaoArquivo();

    // Marks a field as holding a known value (set by the user or the tool).
    void marcaConhecido(station::Field field) { conhece(field); }

    // Version of the database's on-disk structure, and of the server, for the
    // base that Conexao names; the second also sets FsiglaCnxFireBird and
    // FvrsFBClientRequired.
    QString VERSAO_FIREBIRD();
    QString CNX_VERSAO_FIREBIRD();
    const std::string& FsiglaCnxFireBird() const { return estado_.FsiglaCnxFireBird; }
    const std::string& FvrsFBClientRequired() const { return estado_.FvrsFBClientRequired; }
    // True while a connection test runs.
    bool testando() const { return testando_; }

    // The connection under test: the system's account, every parameter but
    // the database set at creation.
    std::unique_ptr<TFDConnection> Conexao;

    // The window's own exception handler: a plain box titled "Atenção".
    static void AppException(std::exception_ptr error);

public slots:
    void FormCreate();
    void FormShow();
    void FormClose();
    // Saves at the end of the run; runs once (the destructor calls it when
    // nobody did before).
    void FormDestroy();

    void TabSheet3Show();
    void TabSheet4Show();
    void TabSheet2Show();
    void cbTipoChange();
    void EvTerminalServiceClick();
    void EvCidadesClick();
    void EvSemCompartilhamentoClick();
    void ajustaSemCompartilhamento();
    void Memo5Change();

    void Button1Click();
    void Button4Click();
    void Button3Click();
    void Button2Click();
    void btnEXEClick();

    void BitBtn1Click();       // "OK": saves the switches and closes
    void BitBtn2Click();       // connection test
    void BitBtn3Click();       // ping
    void BitBtn4Click();       // port probe
    void sbLimpaUsrWinClick(); // user-folder clean-up

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void testaPeloBotao();
    void criaControles();
    void ligaEventos();
    void escolhePasta(QLineEdit* campo, station::Field field);
    // Probes host:porta in the probe window, shown modally.
    void testaPorta(const QString& host, const QString& porta);
    void conhece(station::Field field) { conhecidos_.add(field); }
    // The control of a field (kFieldTable names it).
    QWidget* controle(station::Field field) const {
        return controles_[static_cast<std::size_t>(field)];
    }

    // The form: the controls, named as the system names them (also their
    // object names, by which tests find them), and their arrangement.
    std::unique_ptr<Ui::TFRMVORDEX> ui_;
    // Pictures of the three options (checked, unchecked, pressed), and the
    // balloon that shows the hints.
    controls::ImageList* ImageList2 = nullptr;
    controls::TEvHintBalloon* EvHintBalloon1 = nullptr;
    std::array<QWidget*, static_cast<std::size_t>(station::Field::Count)> controles_{};
    QStringList argumentos_;
    station::FieldSet conhecidos_;
    bool carregado_ = false;
    bool destruido_ = false;
    bool testando_ = false;
    // Asked for while a connection test ran; carried out when it ends.
    bool okPendente_ = false;
    bool fechaPendente_ = false;
    conntest::RunState estado_;
};

// The single instance (the application's main window), or null.
extern TFRMVORDEX* FRMVORDEX;

} // namespace vordex::app
