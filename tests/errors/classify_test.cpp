/*
 * Table-driven tests for classifyAppException, which turns a caught exception and an ErrorContext
 * into the message boxes to show and a connection-reset choice. Each Case pairs an exception
 * factory with the boxes it must yield. Helpers such as info, structure, s1 to s4 and range build
 * the expected Portuguese texts from fixed fragments, so only the varying parts appear in the
 * table. The parameterised test runs every case with a fixed support contact and no data-module
 * connection. Separate tests cover cutting names inside UTF-8 text, resets when a connection
 * exists, masking of connection parameters, and exceptionMessage.
 */
#include "errors/apperrors.h"
#include "errors/isccodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <ostream>

using namespace vordex;

namespace {

// Compares only title, icon and text. Buttons are checked separately in ShowsTheBoxes.
struct Box {
    std::string title;
    MsgIcon icon;
    std::string text;
    bool operator==(const Box&) const = default;
};

// GoogleTest uses this to print a Box when a comparison fails. Each \r is shown as |, so a
// multi-line message stays on one output line.
std::ostream& operator<<(std::ostream& os, const Box& b) {
    std::string shown = b.text;
    for (char& c : shown)
        if (c == '\r')
            c = '|';
    return os << "{" << b.title << ", icon " << static_cast<int>(b.icon) << ", \"" << shown
              << "\"}";
}

// The most common outcome: the Atenção title with the information icon.
Box info(std::string text) {
    return {"Atenção", MsgIcon::Information, std::move(text)};
}
// Schema-mismatch boxes share this title and also use the information icon.
Box structure(std::string text) {
    return {"ERRO DE ESTRUTURA", MsgIcon::Information, text};
}

using Make = std::function<std::exception_ptr()>;
// Each Make builds a fresh exception_ptr every time it is called. The arguments are captured by
// value, so table entries stay usable for the whole run.
template <class E, class... A> Make make(A... args) {
    return [=] { return std::make_exception_ptr(E(args...)); };
}
// The helper takes the engine code first, but EIBInterBaseError's constructor takes the message
// first and the code second.
Make ib(std::int32_t code, std::string m) {
    return make<EIBInterBaseError>(m, code);
}
Make fd(std::string m) {
    return make<EFDException>(m);
}
// An error of the Firebird client: its status vector's codes and its text.
Make client(std::vector<std::intptr_t> codes, std::string m) {
    // The clientNetwork cases show that the classifier chooses by these codes rather than by the
    // text. For example, a network_error code anywhere in the list gets the connection-failure
    // prefix even on Portuguese text.
    return make<EFDException>(m, codes);
}
Make cut(std::vector<std::intptr_t> codes, std::string m) {
    // Although this carries network_error, the connectionCutByTheTool case shows that it gets no
    // connection-failure prefix.
    return make<EConnectionCut>(m, codes);
}
Make db(std::string m) {
    return make<EDatabaseError>(m);
}
Make conv(std::string m) {
    return make<EConvertError>(m);
}
Make av(std::string m) {
    return make<EAccessViolation>(m);
}
Make other(std::string m) {
    return make<Exception>(m);
}

// name becomes the GoogleTest parameter name, so each name must be unique and use only letters,
// digits or underscores. debugger feeds ErrorContext::debuggerAttached. An empty expected list
// means no box is shown.
struct Case {
    const char* name;
    Make error;
    std::vector<Box> expected;
    bool debugger = false;
};

// Fixed parts of the structure messages.
const std::string kUpdate = "\rAtualize a estrutura dos arquivos!!!\rComo: \"Módulo Principal\"- "
                            "Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!\r\r";
// Used only by s2, for a field whose type changed. It points to the repair menu, whereas kUpdate
// points to the update menu.
const std::string kRepair = "\rAtualize a estrutura dos arquivos!!!\rEntre no \"Módulo "
                            "Principal\"- Menu \"Utilitarios\"-\"Correção da Base de Dados\" - "
                            "\"Correção da Estrutura\"!!!\r\r";
const std::string kAdvice = "Caso a atualização não resolver o problema, atualize a \"Definição "
                            "das tabelas\"";
// For a field missing from a dataset. For example, s1("NOME", "qrDados") puts both names into the
// text. The dataset may be empty when the message names none, as in fieldNotFoundNoClosingQuote.
std::string s1(const std::string& field, const std::string& dataset) {
    return "O Campo \"" + field + "\" não foi encontrado na tabela " + dataset + "!! " + kUpdate +
           kAdvice + "-\"TABDEF\" pelo \"ATUALIZADOR AUTOMÁTICO\" ou pela internet no site.";
}
std::string s2(const std::string& field) {
    // Unlike s1, the text has two spaces after "!!" and ends with the site without mentioning
    // TABDEF.
    return "O Tipo do Campo \"" + field + "\" foi modificado !!  " + kRepair + kAdvice +
           " pela internet no site.";
}
std::string s3(const std::string& table) {
    // The trailing space is part of the expected text.
    return "A Tabela \"" + table + "\" não foi encontrada no banco de dados !! " + kUpdate +
           kAdvice + "-\"TABDEF\" pelo atualizador automático ou pela internet no site. ";
}
std::string s4(const std::string& column) {
    // For an unknown column. The name may be empty (columnUnknownShort) or very long
    // (columnUnknownLong).
    return "O Campo \"" + column + "\" não foi encontrado na tabela !! " + kUpdate + kAdvice +
           "-\"TABDEF\" através do módulo \"atualizador automático via internet\" ou pelo site.";
}
std::string range(const std::string& v, const std::string& f, const std::string& l,
                  const std::string& u) {
    // v is the typed value, f the field label, and l and u the bounds. A percent sign follows v
    // and u. The rangeConsumo and rangePerda cases show some field names replaced by a label, e.g.
    // PercPerda becomes "Percentual da Perda".
    return "O Valor Informado de: <" + v + "%> é Inválido!!  O Valor do Campo  <" + f +
           ">  deve estar entre  <" + l + ">  e  <" + u + "%>";
}

// Holds both "Cannot load vendor library" and "architecture". The cases show that both are needed
// for the DLL prefix: vendorLibraryNoArchitecture lacks the second and gets a plain information
// box.
const std::string kVendor = "Cannot load vendor library [/opt/fb/libfbclient.so]. wrong ELF "
                            "class. Hint: check it is in the PATH or application EXE "
                            "directories, and has x64 architecture.";
const std::string kDll = "DLL de conexão “FBCLIENT.DLL” do Firebird instalado no servidor deve "
                         "ser de mesma versão e 32 bits (x86).\r\r";
// Put before the original text of a network-request failure, e.g. kConnFail + "unable to complete
// network request".
const std::string kConnFail = "FALHA DE CONEXÃO. TENTE NOVAMENTE!!";
// Prefix for exceptions no rule matches. The message follows directly, so an empty message or a
// non-exception throw gives the prefix alone.
const std::string kOther = "O seguinte erro ocorreu...\rErro:";
// Gets its own Portuguese text only as a dataset error. Thrown as a plain Exception, it falls to
// kOther, as maskedEditIsNoDatasetError shows.
const std::string kMaskedEdit = "Invalid input value.  Use escape key to abandon changes";
// 25000 letters follow the marker. columnUnknownLong expects 19999 of them, so the classifier caps
// the column name.
const std::string kLongColumn = "Column unknown\n" + std::string(25000, 'A');

// Grouped as engine codes, client library, named causes, dataset rules, conversion and access
// violation, other exceptions, client codes, and the data-access layer's own texts. Some engine
// messages append the exception's text (ib402 gives "Internal ERROR. bug"), while others ignore
// it. An unlisted code or zero shows nothing, and so does an empty dataset message. "Field ... not
// found" is matched with "Field" in exact case and "not found" in any case. An access violation
// shows a box only when a debugger is attached.
const Case kCases[] = {
    // Engine error codes.
    {"ib321",
     ib(335544321, "x"),
     {info("Expressão numérica inválida ou string truncada. Contate Suporte")}},
    {"ib324",
     ib(335544324, " [x]"),
     {info("Endereço inválido para o Banco de dados. Conexão não está Ativa [x]")}},
    {"ib346", ib(335544346, "x"), {info("Tabelas de Sistema Corrompidas")}},
    {"ib363",
     ib(335544363, "x"),
     {info("Operação inválida. Transação inválida ou Nula. Reinicie o Computador ")}},
    {"ib375",
     ib(335544375, "x"),
     {info("O Serviço do Interbase está desligado.\rCausas prováveis:\r(*) O Interbase Server não "
           "foi instalado\r(*) O Interbase Server foi desinstalado do Servidor\r(*) O Serviço do "
           "Interbase Server não está sendo ativado na inicalização do Windows\rdigite "
           "CTRL+ALT+DEL Verifique se o serviço INTERBASE SERVER está ativo")}},
    {"ib402", ib(335544402, "bug"), {info("Internal ERROR. bug")}},
    {"ib404",
     ib(335544404, "x"),
     {info("Foi detecado corrupção no Banco de Dados.\r Anote o módulo que está operando e "
           "contate Equipe Suporte\rou email suporte@example.com")}},
    {"ib415", ib(335544415, "bug2"), {info("Internal ERROR. bug2")}},
    {"ib451",
     ib(335544451, "x"),
     {info("A atualização atual conflita com outro processo na rede\rO Registro pode estar "
           "sendo atualizado por outro Usuário")}},
    {"ib466",
     ib(335544466, "x"),
     {info("Este registro não pode ser excluído porque\rExistem outros que dependem dele e que "
           "não foram excluídos")}},
    {"ib472",
     ib(335544472, "[no]"),
     {info("Você não tem Acesso ao Banco de Dados. Erro de Acesso, contate o Administrador[no]")}},
    {"ib517", ib(335544517, "E_X"), {info("Exceção encontrata no banco de dados. E_X")}},
    {"ib531", ib(335544531, "x"), {info("Voce não pode entrar com um Registro NULO.")}},
    {"ib665",
     ib(335544665, "x"),
     {info("Chave Primária já existente. Regitro não pode ser duplicado")}},
    {"ib676", ib(335544676, "x"), {info("Falta de Memória no Servidor Interbase")}},
    {"ib706", ib(335544706, "srv"), {info("O Nome do Servidor não foi Encontrado srv")}},
    {"ib721",
     ib(335544721, "srv"),
     {info("O servidor de rede selecionado no Kestramon não foi encontrado srv")}},
    {"ib722", ib(335544722, "net"), {info("Erro na Conexão de Rede Local net")}},
    {"ib726",
     ib(335544726, "x"),
     {info("Erro Lendo dados da Conexão. Contate o Adminstrador da Rede")}},
    {"ib741",
     ib(335544741, "x"),
     {info("Base de Dados está fora do ar. Favor entrar\rem contato com o responsável pela rede "
           "na \rlocalidade selecionada ou tente mais tarde.")}},
    {"ib751",
     ib(335544751, "x"),
     {info("O Protocolo de Rede informado na Conexão com o servidor Interbase é Inválido")}},
    {"ib753", ib(335544753, "x"), {info("Usuário Já Existente no Interbase")}},
    {"ib754", ib(335544754, "x"), {info("Erro Adicionando Usuário")}},
    {"ib755", ib(335544755, "x"), {info("Erro Modificando dados do Usuário")}},
    {"ib756", ib(335544756, "x"), {info("Erro deletando Usuário do Servidor Interbase")}},
    {"ibUnlisted", ib(335544999, "Key violation"), {}},
    {"ibZero", ib(0, "x"), {}},

    // Client library.
    {"vendorLibrary", fd(kVendor), {{"Atenção", MsgIcon::Error, kDll + kVendor}}},
    {"vendorLibraryAnyCase",
     fd("CANNOT LOAD VENDOR LIBRARY x; ARCHITECTURE"),
     {{"Atenção", MsgIcon::Error, kDll + "CANNOT LOAD VENDOR LIBRARY x; ARCHITECTURE"}}},
    {"vendorLibraryNoArchitecture",
     fd("Cannot load vendor library [x]"),
     {info("Cannot load vendor library [x]")}},
    {"vendorLibraryOnlyDataAccess", db(kVendor), {info(kVendor)}},

    // A failure whose cause the tool named: its text whole, the error icon, even
    // where the text would match a rule of its own.
    {"namedCause",
     make<ENamedCause>(std::string("connection rejected by remote interface\r\rCausa (x): y")),
     {{"Atenção", MsgIcon::Error, "connection rejected by remote interface\r\rCausa (x): y"}}},
    {"namedCauseOfAConnection",
     make<ENamedCause>(std::string("Unable to complete network request\r\rCausa (x): y")),
     {{"Atenção", MsgIcon::Error, "Unable to complete network request\r\rCausa (x): y"}}},

    // Dataset rules, both kinds.
    {"fieldNotFound", fd("qrDados: Field 'NOME' not found"), {structure(s1("NOME", "qrDados"))}},
    {"fieldNotFoundAnyCase", db("qrX: Field 'NOME' NOT Found"), {structure(s1("NOME", "qrX"))}},
    {"fieldLowerCaseIsNoStructureError",
     db("qrX: field 'NOME' not found"),
     {info("qrX: field 'NOME' not found")}},
    {"fieldNotFoundNoClosingQuote",
     db("Field 'NOME not found"),
     {structure(s1("NOME not found", ""))}},
    {"fieldNotFoundNameAtEnd", db("NOT FOUND: Field"), {structure(s1("", "NOT FOUND"))}},
    {"fieldWrongType",
     fd("qrDados: Field 'VALOR' is not of the expected type"),
     {structure(s2("VALOR"))}},
    {"keyViolationExact",
     fd("Key violation"),
     {{"Atenção", MsgIcon::Warning,
       "Não foi possível inserir este Registro. Violação de Chave!!"}}},
    {"masterDetail",
     db("Master has detail records. Cannot delete or modify."),
     {info("Não é possivel deletar este registro.\rEstá sendo utilizado em outro(s) "
           "cadastro(s).\r\rVerifique e tente novamente...")}},
    {"invalidDate",
     db("'31/02/2020' is not a valid date"),
     {info("Data inválida, favor redigitá-la.")}},
    {"mustHaveValue",
     db("Field 'NOME' must have a value"),
     {info("O Campo 'NOME' deve ser preenchido!!")}},
    {"mustHaveValueShort", db("X must have a value"), {info("O Campo  deve ser preenchido!!")}},
    {"recordLocked",
     fd("Record locked by another user."),
     {info("Acesso ao registro foi negado.\r\rO mesmo esta em uso por outro usuário.\r\r"
           "Verifique, ou tente mais tarde.")}},
    {"recordDeleted",
     db("Record/Key deleted"),
     {info("Este registro foi excluído por outro usuário!!")}},
    {"valueRequired",
     db("Field value required.\nTable: CLIENTES\nField: NOME"),
     {info("O Campo NOME deve ser preenchido!!")}},
    {"valueRequiredCut",
     db("Field: ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 Field value required"),
     {info("O Campo ABCDEFGHIJKLMNOPQRSTUVWXYZ01 deve ser preenchido!!")}},
    {"valueRequiredNoMarker", db("Field value required"), {info("O Campo  deve ser preenchido!!")}},
    {"closedDataset",
     db("Cannot perform this operation on a closed dataset"),
     {info("Um Arquivo utilizado por esta janela não está Aberto!!")}},
    {"noPrinter",
     db("There is no default printer currently selected"),
     {info("ATENÇÃO! Não existe impressora instala ou definida como padrão.")}},
    {"tableMissing",
     db("Table does not exist.\nFile: C:\\DADOS\\X.DB"),
     {info("O Arquivo não existe. -> C:\\DADOS\\X.DB")}},
    {"tableMissingNoFile", db("Table does not exist"), {info("O Arquivo não existe. -> ")}},
    {"notEditing",
     db("Dataset not in edit or insert mode"),
     {info("O Arquivo não está em modo edição ou inserção!!")}},
    {"focusDisabled",
     db("Cannot focus a disabled or invisible window"),
     {info("Não é possível focar uma janela invisível ou inexistente!!")}},
    {"emptyDataset",
     db("Cannot perform this operation on an empty dataset"),
     {info("Operação inválida em uma tabela vazia!!")}},
    {"circularLinks",
     db("Circular datalinks are not allowed"),
     {info("Ocorreu um Circular Datalink!!")}},
    {"badFloat",
     db("'1,2,3' is not a valid floating point value"),
     {info("Número inválido favor redigitá-lo!")}},
    {"keyViolationInText",
     fd("Error: Key violation on table X"),
     {info("Violação de chave primária! Código já existe! Verifique! \rError: Key violation on "
           "table X")}},
    {"invalidInput",
     db(kMaskedEdit),
     {info("Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para retornar o "
           "conteúdo anterior")}},
    {"rangeConsumo",
     db("150 is not a valid value for field 'PercConsumo'. The allowed range is 0 to 100"),
     {info(range("150", "Percentual de Consumo", "0", "100"))}},
    {"rangePerda",
     fd("150 is not a valid value for field 'PercPerda'. The allowed range is 0 to 100"),
     {info(range("150", "Percentual da Perda", "0", "100"))}},
    {"rangeToInFieldName",
     db("5 is not a valid value for field 'Desconto'. The allowed range is 1 to 9"),
     {info(range("5", "Desconto", "1", "9"))}},
    {"rangeNameWithBlankKeepsShortForm",
     db("1 is not a valid value for field ' PercPerda'. The allowed range is 0 to 9"),
     {info(range("1", "PercPerda", "0", "9"))}},
    {"rangeWithoutBounds",
     db("7 is not a valid value for field 'X'"),
     {info(range("7", "X'", "", ""))}},
    {"rangeWithoutTo",
     db("7 is not a valid value for field 'Qtd'. The allowed range is 1"),
     {info(range("7", "Qtd", "1", ""))}},
    {"connectionFailureFD",
     fd("Unable to complete network request to host \"srv\"."),
     {info(kConnFail + "Unable to complete network request to host \"srv\".")}},
    {"connectionFailureDB",
     db("unable to complete network request"),
     {info(kConnFail + "unable to complete network request")}},
    {"plainDatasetText", fd("Some other failure"), {info("Some other failure")}},
    {"emptyDataAccess", fd(""), {}},
    {"emptyDatasetError", db(""), {}},

    // Conversion and access violation.
    {"conversion",
     conv("'abc' is not a valid date"),
     {info("Data ou Número Inválido.\r Verifique se os dados digitados estão dentro da faixa "
           "permitida! O seguinte Erro Ocorreu:'abc' is not a valid date")}},
    {"accessViolationQuiet", av("Access violation at address 0"), {}},
    {"accessViolationDebugger",
     av("Access violation at address 0"),
     {info("Erro de violação de compartilhamento de Memória.\rErro interno da aplicação.Anote o "
           "módulo que você está operando\r e contate seu representante...\r\rAccess violation "
           "at address 0")},
     true},

    // Any other exception.
    {"tableUnknown",
     other("Table unknown\nCLIENTES\nAt line 1, column 15"),
     {structure(s3("CLIENTES"))}},
    {"tableUnknownNoLineFeed", other("TABLE UNKNOWN\nCLIENTES"), {structure(s3("CLIENTES"))}},
    {"tableUnknownShort", other("table unknown"), {structure(s3(""))}},
    {"columnUnknown",
     make<std::runtime_error>("Dynamic SQL Error\nColumn unknown\nQTD\nAt line 1"),
     {structure(s4("QTD"))}},
    {"columnUnknownShort", other("column unknown"), {structure(s4(""))}},
    {"columnUnknownLong", other(kLongColumn), {structure(s4(std::string(19999, 'A')))}},
    {"connectionFailureOther",
     other("Unable to complete network request"),
     {info(kConnFail + "Unable to complete network request")}},
    {"otherText", make<EArgumentException>("Bad argument"), {info(kOther + "Bad argument")}},
    // A settings file not written: the save's own text, as an error.
    {"settingsFileNotWritten",
     make<EIniFileException>("Não foi possível gravar o arquivo C:\\Z\\ZOLT.INI"),
     {{"Atenção", MsgIcon::Error, "Não foi possível gravar o arquivo C:\\Z\\ZOLT.INI"}}},
    {"otherEmpty", other(""), {info(kOther)}},
    {"maskedEditIsNoDatasetError", other(kMaskedEdit), {info(kOther + kMaskedEdit)}},
    {"standardException",
     [] { return std::make_exception_ptr(std::bad_alloc()); },
     {info(kOther + "std::bad_alloc")}},
    {"notAnException", [] { return std::make_exception_ptr(42); }, {info(kOther)}},

    // Client errors are told by their codes, whatever language their text is in.
    {"clientNetworkCodeLocalizedText",
     client({isc::network_error, isc::net_read_err},
            "Não foi possível completar a requisição de rede ao host \"srv\"."),
     {info(kConnFail + "Não foi possível completar a requisição de rede ao host \"srv\".")}},
    {"clientNetworkCodeNotFirst",
     client({isc::login_error, isc::network_error}, "x"),
     {info(kConnFail + "x")}},
    {"clientWordsWithoutTheCode",
     client({isc::io_error}, "I/O error for file \"/db/unable to complete.fdb\""),
     {info("I/O error for file \"/db/unable to complete.fdb\"")}},
    {"clientLostConnectionIsNoNetworkRequest",
     client({isc::lost_db_connection}, "Unable to complete: connection lost to database"),
     {info("Unable to complete: connection lost to database")}},
    {"connectionCutByTheTool",
     cut({isc::network_error}, "A conexão com o servidor srv/3050 foi interrompida."),
     {info("A conexão com o servidor srv/3050 foi interrompida.")}},
    // The data-access layer's own texts, as it makes them.
    {"ownFieldNotFound",
     db(datasettext::fieldNotFound("qrDados", "NOME")),
     {structure(s1("NOME", "qrDados"))}},
    {"ownFieldNotFoundWithoutDataset",
     db(datasettext::fieldNotFound({}, "NOME")),
     {structure(s1("NOME", ""))}},
    {"ownVendorLibrary",
     fd(datasettext::vendorLibrary("/opt/fb/libfbclient.so", "O arquivo não existe")),
     {{"Atenção", MsgIcon::Error,
       kDll + datasettext::vendorLibrary("/opt/fb/libfbclient.so", "O arquivo não existe")}}},
};

// Gives GoogleTest the case name instead of a dump of the struct, which holds a std::function.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Classify : public testing::TestWithParam<Case> {};

TEST_P(Classify, ShowsTheBoxes) {
    const Case& c = GetParam();
    ErrorContext ctx;
    // Both this flag and the support contact below feed rule texts: the contact appears in ib404's
    // message.
    ctx.debuggerAttached = c.debugger;
    ctx.supportName = "Equipe Suporte";
    ctx.supportEmail = "suporte@example.com";
    // c.error() makes a new exception for each run of the case.
    const AppExceptionOutcome out = classifyAppException(c.error(), ctx);
    std::vector<Box> shown;
    for (const auto& r : out.boxes) {
        // Every box in these cases has only an OK button.
        EXPECT_EQ(r.buttons, MsgButtons::Ok);
        shown.push_back({r.title, r.icon, r.text});
    }
    EXPECT_EQ(shown, c.expected);
    // hasDmConnection is left false, so no case may ask for a reset.
    EXPECT_EQ(out.reset, ConnectionReset::None) << "this tool has no dm connection";
}

// The generator uses each case's name as the test name, e.g. Rules/Classify.ShowsTheBoxes/ib321.
INSTANTIATE_TEST_SUITE_P(Rules, Classify, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClassifyUtf8, NamesNeverEndInsideACharacter) {
    // 28 bytes after "Field: " would cut the last "ç" in two.
    const std::string m = "Field: AAAAAAAAAAAAAAAAAAAAAAAAAAAço Field value required";
    // Takes the exception object directly, with a default-constructed context.
    const auto boxes = appExceptionMessages(EDatabaseError(m), {});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "O Campo AAAAAAAAAAAAAAAAAAAAAAAAAAA deve ser preenchido!!");
}

// With a data-module connection, a network failure asks for a reopen. Dataset and other errors
// also add a second box listing the connection parameters, masked.
TEST(ConnectionReset, WithADmConnectionTheParametersAreShownMasked) {
    ErrorContext ctx;
    ctx.hasDmConnection = true;
    ctx.appPassword = "s3cr3t";
    ctx.dmConnectionParams = {"DriverID=FB", "User_Name=IZHXKEZ3", "Password=s3cr3t"};
    // Every masked value is 11 asterisks, whatever its length. The lines are joined with \r.
    const std::string list = "DriverID=FB\rUser_Name=***********\rPassword=***********";
    const std::string m = "Unable to complete network request";

    // The EFDException path shows a single box, without the parameter list.
    auto fdOut = classifyAppException(EFDException(m), ctx);
    ASSERT_EQ(fdOut.boxes.size(), 1u);
    EXPECT_EQ(fdOut.reset, ConnectionReset::Reopen);

    auto dbOut = classifyAppException(EDatabaseError(m), ctx);
    ASSERT_EQ(dbOut.boxes.size(), 2u);
    EXPECT_EQ(dbOut.boxes[0].text, kConnFail + m);
    EXPECT_EQ(dbOut.boxes[1].text, list);
    EXPECT_EQ(dbOut.boxes[1].title, "Atenção");
    EXPECT_EQ(dbOut.reset, ConnectionReset::Reopen);

    auto otherOut = classifyAppException(Exception(m), ctx);
    ASSERT_EQ(otherOut.boxes.size(), 2u);
    EXPECT_EQ(otherOut.boxes[1].text, list);
    // A plain Exception asks for ReopenWithTag33 instead of Reopen.
    EXPECT_EQ(otherOut.reset, ConnectionReset::ReopenWithTag33);
}

TEST(MaskConnectionParams, HidesAccountPasswordAndPasswordValues) {
    // The cases show two kinds of masking. User_Name, Password, NewPassword and SEPASSWORD values
    // are replaced whole, even when empty. In every line, each occurrence of the application
    // password or of the User_Name value is replaced, with or without "=". Matching is
    // case-sensitive: "User=izhxkez3" is kept.
    const std::vector<std::string> lines{
        "DriverID=FB",           "Database=srv/3050:/dados/ZOLT2024.FDB",
        "User_Name=IZHXKEZ3",    "Password=typed-by-hand",
        "NewPassword=",          "SEPASSWORD=x",
        "Role=IZHXKEZ3_ROLE",    "Comment=uses s3cr3t twice: s3cr3ts3cr3t",
        "no equals sign s3cr3t", "User=izhxkez3",
    };
    // Two adjacent password occurrences give 22 asterisks. The user name inside Role is masked
    // while "_ROLE" stays.
    const std::vector<std::string> expected{
        "DriverID=FB",
        "Database=srv/3050:/dados/ZOLT2024.FDB",
        "User_Name=***********",
        "Password=***********",
        "NewPassword=***********",
        "SEPASSWORD=***********",
        "Role=***********_ROLE",
        "Comment=uses *********** twice: **********************",
        "no equals sign ***********",
        "User=izhxkez3",
    };
    EXPECT_EQ(maskConnectionParams(lines, "s3cr3t"), expected);
}

TEST(MaskConnectionParams, EmptyApplicationPasswordMasksOnlyTheRest) {
    // An empty application password searches for nothing, so only masking by key applies.
    EXPECT_EQ(maskConnectionParams({"A=b", "Password=", "User_Name=IZHXKEZ3"}, ""),
              (std::vector<std::string>{"A=b", "Password=***********", "User_Name=***********"}));
}

TEST(ExceptionMessage, ReadsAnyCaughtException) {
    // A thrown int and a null pointer both give an empty string rather than an error.
    EXPECT_EQ(exceptionMessage(std::make_exception_ptr(EConvertError("bad"))), "bad");
    EXPECT_EQ(exceptionMessage(std::make_exception_ptr(42)), "");
    EXPECT_EQ(exceptionMessage(nullptr), "");
}

} // namespace
