// TFRMVORDEX: the tool's one window. It shows the station's connection
// settings, loads them when shown and saves them when it goes away; the
// decisions live in station/, the window maps its widgets to that record.
#pragma once

#include "conntest/run.h"
#include "station/fields.h"
#include "worker/worker.h"

#include <QSize>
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

class TfrmDiagnostico;

class TFRMVORDEX : public QWidget {
    Q_OBJECT
public:
    // `arguments` is the command line (program name first); by default the
    // application's.
    explicit TFRMVORDEX(QStringList arguments = {}, QWidget* parent = nullptr);
    ~TFRMVORDEX() override;

    // The fields as a plain record, and back.
    station::StationFields fields() const;
    void showFields(const station::StationFields& fields);
    // One field's control shows its value in `fields`.
    void showField(station::Field field, const station::StationFields& fields);
    // Fields whose value is known (loaded, or set by the user or the tool).
    const station::FieldSet& knownFields() const { return known_; }
    // True once loading ran to its end.
    bool loaded() const { return loaded_; }

    // "1.0.0.1": the version compiled into the program.
    static QString getVersaoArquivo();

    // Marks a field as holding a known value (set by the user or the tool).
    void markKnownField(station::Field field) { markKnown(field); }

    // Version of the database's on-disk structure, and of the server, for the
    // base that Conexao names; the second also sets FsiglaCnxFireBird and
    // FvrsFBClientRequired.
    QString VERSAO_FIREBIRD();
    QString CNX_VERSAO_FIREBIRD();
    const std::string& FsiglaCnxFireBird() const { return state_.FsiglaCnxFireBird; }
    const std::string& FvrsFBClientRequired() const { return state_.FvrsFBClientRequired; }
    // True while a connection test runs.
    bool testing() const { return testing_; }
    // Where a connection test's database work runs; a close cancels it.
    worker::Worker& testWorker() { return testWorker_; }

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

    void BitBtn1Click(); // "OK": saves the switches and closes
    void BitBtn2Click(); // connection test
    void runTest();      // its run, between the button going off and back on
    void endTest();      // the button back on once the waiting input is handled
    // Diagnosis of the base whose test failed last, over the fields as shown.
    void btnDiagnosticarClick();
    void BitBtn3Click();       // ping
    void BitBtn4Click();       // port probe
    void sbLimpaUsrWinClick(); // user-folder clean-up

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void testFromButton();
    void createControls();
    void connectEvents();
    // The form's size, or larger where its controls need more (a wider face,
    // "Diagnosticar" shown beside the buttons).
    void fitToLayout();
    void pickFolderFor(QLineEdit* edit, station::Field field);
    // The server field of a base, as typed.
    QString serverOf(conntest::Base base) const;
    // Probes host:porta in the probe window, shown modally.
    void testaPorta(const QString& host, const QString& porta);
    void markKnown(station::Field field) { known_.add(field); }
    // The control of a field (kFieldTable names it).
    QWidget* control(station::Field field) const {
        return controls_[static_cast<std::size_t>(field)];
    }

    // The form: the controls, named as the system names them (also their
    // object names, by which tests find them), and their arrangement.
    std::unique_ptr<Ui::TFRMVORDEX> ui_;
    // Pictures of the three options (checked, unchecked, pressed), and the
    // balloon that shows the hints.
    controls::ImageList* ImageList2 = nullptr;
    controls::TEvHintBalloon* EvHintBalloon1 = nullptr;
    std::array<QWidget*, static_cast<std::size_t>(station::Field::Count)> controls_{};
    QStringList arguments_;
    QSize formSize_; // as designed
    station::FieldSet known_;
    bool loaded_ = false;
    bool destroyed_ = false;
    bool testing_ = false;
    // Asked for while a connection test ran; carried out when it ends.
    bool okPending_ = false;
    bool closePending_ = false;
    conntest::RunState state_;
    // The base of the last test run that failed; Diagnosticar diagnoses it.
    conntest::Base failedBase_ = conntest::Base::Dados;
    TfrmDiagnostico* frmDiagnostico_ = nullptr; // made at the first diagnosis
    worker::Worker testWorker_{this};
};

// The single instance (the application's main window), or null.
extern TFRMVORDEX* FRMVORDEX;

} // namespace vordex::app
