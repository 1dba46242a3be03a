// Sorting of exceptions into the handler's message boxes.
#include "errors/apperrors.h"

#include "common/strutil.h"
#include "errors/isccodes.h"

#include <algorithm>
#include <string_view>

namespace vordex {

namespace {

using strutil::lowerAscii;
using strutil::trim;
using strutil::upperAscii;

constexpr const char* kStructureTitle = "ERRO DE ESTRUTURA";
constexpr auto npos = std::string::npos;

// Every box built here has one Ok button and Ok as its result; the icon defaults to information
// and the title to the attention title.
MessageRequest box(std::string text, MsgIcon icon = MsgIcon::Information,
                   std::string title = kAttentionTitle) {
    return MessageRequest{std::move(title), std::move(text), icon, MsgButtons::Ok, MsgResult::Ok};
}

// ---- text helpers -------------------------------------------------------

bool isContinuationByte(char c) {
    // UTF-8 continuation bytes have the pattern 10xxxxxx, so masking the top two bits gives 0x80
    // for them and something else for ASCII and lead bytes.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Up to `count` bytes of `s` from `start`, clipped to the text and never
// beginning or ending inside a UTF-8 sequence.
std::string sub(const std::string& s, std::size_t start, std::size_t count = npos) {
    // A start at or past the end gives empty text. A start inside a sequence moves forward to the
    // next lead byte, and an end inside one moves back, so the result can be shorter than count.
    // For example, sub("ação", 1, 1) would end inside the two-byte ç, so the end steps back and
    // the result is empty.
    if (start >= s.size())
        return {};
    while (start < s.size() && isContinuationByte(s[start]))
        ++start;
    // Comparing count with what remains, instead of adding, keeps npos or a huge count from
    // overflowing start + count; either clips to the end.
    std::size_t end = count >= s.size() - start ? s.size() : start + count;
    while (end > start && end < s.size() && isContinuationByte(s[end]))
        --end;
    return s.substr(start, end - start);
}

// `s` up to (not including) the first `stop`, or all of it.
std::string upTo(const std::string& s, char stop) {
    // Without `stop`, find gives npos and substr(0, npos) keeps the whole text.
    return s.substr(0, s.find(stop));
}

bool contains(const std::string& s, std::string_view part) {
    return s.find(part) != npos;
}

// ---- structure messages ---------------------------------------------------

const std::string kUpdateLine = "Atualize a estrutura dos arquivos!!!";
const std::string kUpdatePath =
    "Como: \"Módulo Principal\"- Menu \"Utilitarios\"-\"Atualização da Base de Dados\" !!!";
const std::string kRepairPath = "Entre no \"Módulo Principal\"- Menu \"Utilitarios\"-\"Correção "
                                "da Base de Dados\" - \"Correção da Estrutura\"!!!";
const std::string kAdvicePrefix =
    "Caso a atualização não resolver o problema, atualize a \"Definição das tabelas\"";
const std::string kAdvice1 = kAdvicePrefix + "-\"TABDEF\" pelo \"ATUALIZADOR AUTOMÁTICO\" ou pela "
                                             "internet no site.";
const std::string kAdvice2 = kAdvicePrefix + " pela internet no site.";
const std::string kAdvice3 =
    kAdvicePrefix + "-\"TABDEF\" pelo atualizador automático ou pela internet no site. ";
const std::string kAdvice4 = kAdvicePrefix + "-\"TABDEF\" através do módulo \"atualizador "
                                             "automático via internet\" ou pelo site.";

MessageRequest structureBox(const std::string& head, const std::string& path,
                            const std::string& advice) {
    return box(head + "\r" + kUpdateLine + "\r" + path + "\r\r" + advice, MsgIcon::Information,
               kStructureTitle);
}

MessageRequest fieldNotFound(const std::string& field, const std::string& dataset) {
    return structureBox("O Campo \"" + field + "\" não foi encontrado na tabela " + dataset + "!! ",
                        kUpdatePath, kAdvice1);
}

MessageRequest fieldTypeChanged(const std::string& field) {
    return structureBox("O Tipo do Campo \"" + field + "\" foi modificado !!  ", kRepairPath,
                        kAdvice2);
}

MessageRequest tableMissing(const std::string& table) {
    return structureBox("A Tabela \"" + table + "\" não foi encontrada no banco de dados !! ",
                        kUpdatePath, kAdvice3);
}

MessageRequest columnMissing(const std::string& column) {
    return structureBox("O Campo \"" + column + "\" não foi encontrado na tabela !! ", kUpdatePath,
                        kAdvice4);
}

// ---- names read out of the message ------------------------------------------

// "qrDados: Field 'NOME' not found" -> dataset "qrDados", field "NOME".
struct DatasetField {
    std::string dataset, field;
};
// Traced on the example: the marker is found at 9, so the dataset is the first 7 bytes, dropping
// the ": " before it. rest begins six bytes past the marker's start, at the opening apostrophe, as
// "'NOME' not found". The field runs from after that apostrophe to the next one, or to the end
// when none closes it. A marker within the first two bytes leaves the dataset empty.
DatasetField datasetAndField(const std::string& m) {
    const std::size_t p = m.find(datasettext::kField);
    DatasetField r;
    if (p == npos)
        return r;
    r.dataset = p > 2 ? sub(m, 0, p - 2) : std::string{};
    const std::string rest = sub(m, p + 6);
    if (rest.size() > 1) {
        const std::size_t quote = rest.find('\'', 1);
        r.field = sub(rest, 1, quote == npos ? npos : quote - 1);
    }
    return r;
}

// "Field 'NOME' must have a value" -> "'NOME'" (apostrophes kept).
std::string fieldBeforeMustHaveValue(const std::string& m) {
    // For the example, the phrase starts at 13, so 6 bytes are taken from offset 6, past "Field ",
    // giving "'NOME'". When the phrase starts at 7 or earlier, nothing is taken.
    const std::size_t p = m.find("must have a value");
    return p != npos && p > 7 ? sub(m, 6, p - 7) : std::string{};
}

// "... Field: NOME" -> "NOME"; empty without the marker.
std::string fieldAfterFieldColon(const std::string& m) {
    const std::size_t q = m.find("Field:");
    // The field starts seven bytes past the marker's start, skipping "Field: " itself.
    return q == npos ? std::string{} : sub(m, q + 7, q + 28);
}

// "... File: C:\X.DB" -> "C:\X.DB"; empty without the marker.
std::string fileAfterFileColon(const std::string& m) {
    const std::size_t q = m.find("File:");
    // Skips "File: " (six bytes) and keeps everything after it.
    return q == npos ? std::string{} : sub(m, q + 6);
}

// "150 is not a valid value for field 'PercPerda'. The allowed range is 0 to 100"
std::string rangeMessage(const std::string& m) {
    static constexpr std::string_view kInvalid = "is not a valid value for field";
    static constexpr std::string_view kRange = "The allowed range is";
    // Traced on the example above: p1 = 4, and the field starts at p1 + 32, past the 30-byte
    // marker, its space and the opening apostrophe. It ends 35 bytes before p2 = 48, giving
    // "PercPerda". low starts after the 20-byte "The allowed range is" and stops at "to" (p3 =
    // 71), giving " 0 ". high is what follows "to", " 100". The value is the first 4 bytes, "150
    // ".
    const std::size_t p1 = m.find(kInvalid);
    // Each later marker is sought after the one before it, so that a "to" in the
    // value or the field name cannot take the place of the range's own.
    const std::size_t p2 = m.find(kRange, p1 + kInvalid.size());
    const std::size_t p3 = p2 == npos ? npos : m.find("to", p2 + kRange.size());

    const std::string value = sub(m, 0, p1);
    std::string field, low, high;
    // Without the range part, the field is the whole rest after the opening apostrophe, and low
    // and high stay empty.
    if (p2 == npos) {
        field = sub(m, p1 + 32);
    } else {
        if (p2 >= p1 + 35)
            field = sub(m, p1 + 32, p2 - p1 - 35);
        low = sub(m, p2 + 20, p3 == npos ? npos : p3 - p2 - 20);
        if (p3 != npos)
            high = sub(m, p3 + 2);
    }
    // Only the exact names get their long form; blanks around them are trimmed
    // for display afterwards, never for the comparison.
    if (field == "PercConsumo")
        field = "Percentual de Consumo";
    else if (field == "PercPerda")
        field = "Percentual da Perda";
    // With the example the text reads <150%>, <Percentual da Perda>, <0> and <100%>.
    return "O Valor Informado de: <" + trim(value) + "%> é Inválido!!  O Valor do Campo  <" +
           trim(field) + ">  deve estar entre  <" + trim(low) + ">  e  <" + trim(high) + "%>";
}

// "Table unknown\nCLIENTES..." -> "CLIENTES".
std::string tableName(const std::string& m) {
    // Skips the 14 bytes of "Table unknown" and its line break, then keeps the first line of what
    // follows.
    return upTo(sub(m, 14), '\n');
}

// "Column unknown\nNOME..." -> "NOME".
std::string columnName(const std::string& m) {
    // The marker is sought case-insensitively. Eight bytes are skipped, the seven letters of
    // "UNKNOWN" and the break after them. The first line that remains is kept, clipped to 19999
    // bytes. Without the marker the name is empty.
    const std::size_t p = upperAscii(m).find("UNKNOWN");
    if (p == npos)
        return {};
    return sub(upTo(sub(m, p + 8), '\n'), 0, 19999);
}

// ---- connection failure -------------------------------------------------------

// A failed connection: a client error by its codes, whatever language its text
// is in (a connection the tool cut itself is none); a text from anywhere else
// by its words.
bool connectionFailed(const std::exception& e, const std::string& upperText) {
    // An EFDException that carries codes is judged by its codes alone: a network_error code
    // counts, unless the exception is an EConnectionCut. Any other exception, or one without
    // codes, counts only if its upper-cased text holds "UNABLE TO COMPLETE".
    if (const auto* client = dynamic_cast<const EFDException*>(&e);
        client && !client->iscCodes().empty()) {
        const auto& codes = client->iscCodes();
        return !dynamic_cast<const EConnectionCut*>(client) &&
               std::find(codes.begin(), codes.end(), isc::network_error) != codes.end();
    }
    return contains(upperText, "UNABLE TO COMPLETE");
}

enum class Variant { FD, DB, C };

void connectionFailure(const std::string& m, Variant variant, const ErrorContext& ctx,
                       AppExceptionOutcome& out) {
    // The original text follows the "!!" directly, with no separator.
    out.boxes.push_back(box("FALHA DE CONEXÃO. TENTE NOVAMENTE!!" + m));
    // Without a data module connection, the single box is the whole outcome and no reset is asked
    // for.
    if (!ctx.hasDmConnection)
        return;
    if (variant != Variant::FD) {
        std::string list;
        // The parameters are masked first, then joined with \r, one per line, into a second box.
        for (const auto& line : maskConnectionParams(ctx.dmConnectionParams, ctx.appPassword))
            list += (list.empty() ? "" : "\r") + line;
        out.boxes.push_back(box(list));
    }
    // Variant::C asks for ReopenWithTag33, and every other variant for a plain Reopen.
    out.reset = variant == Variant::C ? ConnectionReset::ReopenWithTag33 : ConnectionReset::Reopen;
}

// ---- rule tables ----------------------------------------------------------------

void datasetRules(const std::exception& e, const std::string& m, Variant variant,
                  const ErrorContext& ctx, AppExceptionOutcome& out) {
    const std::string up = upperAscii(m);
    auto show = [&](std::string text, MsgIcon icon = MsgIcon::Information) {
        out.boxes.push_back(box(std::move(text), icon));
    };
    // The first matching rule wins, so order matters. The exact text "Key violation" gets the
    // insert message at the third rule, and only other texts holding it reach the primary-key rule
    // further down. The connection check comes after every dataset text. An empty message that
    // matches nothing shows no box at all. kField is matched case-sensitively, kNotFound in any
    // case.
    if (contains(m, datasettext::kField) &&
        contains(up, upperAscii(std::string(datasettext::kNotFound)))) {
        const auto names = datasetAndField(m);
        out.boxes.push_back(fieldNotFound(names.field, names.dataset));
    } else if (contains(m, datasettext::kField) && contains(up, "IS NOT OF THE EXPECTED TYPE")) {
        out.boxes.push_back(fieldTypeChanged(datasetAndField(m).field));
    } else if (m == "Key violation") {
        show("Não foi possível inserir este Registro. Violação de Chave!!", MsgIcon::Warning);
    } else if (m == "Master has detail records. Cannot delete or modify.") {
        show("Não é possivel deletar este registro.\rEstá sendo utilizado em outro(s) "
             "cadastro(s).\r\rVerifique e tente novamente...");
    } else if (contains(m, "a valid date")) {
        show("Data inválida, favor redigitá-la.");
    } else if (contains(m, "must have a value")) {
        show("O Campo " + fieldBeforeMustHaveValue(m) + " deve ser preenchido!!");
    } else if (contains(m, "Record locked by another user")) {
        show("Acesso ao registro foi negado.\r\rO mesmo esta em uso por outro usuário.\r\r"
             "Verifique, ou tente mais tarde.");
    } else if (m == "Record/Key deleted") {
        show("Este registro foi excluído por outro usuário!!");
    } else if (contains(m, "Field value required")) {
        show("O Campo " + fieldAfterFieldColon(m) + " deve ser preenchido!!");
    } else if (m == "Cannot perform this operation on a closed dataset") {
        show("Um Arquivo utilizado por esta janela não está Aberto!!");
    } else if (contains(m, "There is no default printer currently selected")) {
        show("ATENÇÃO! Não existe impressora instala ou definida como padrão.");
    } else if (contains(m, "Table does not exist")) {
        show("O Arquivo não existe. -> " + fileAfterFileColon(m));
    } else if (contains(m, "Dataset not in edit or insert mode")) {
        show("O Arquivo não está em modo edição ou inserção!!");
    } else if (contains(m, "Cannot focus a disable")) {
        show("Não é possível focar uma janela invisível ou inexistente!!");
    } else if (contains(m, "empty dataset")) {
        show("Operação inválida em uma tabela vazia!!");
    } else if (contains(m, "Circular datalinks are not")) {
        show("Ocorreu um Circular Datalink!!");
    } else if (contains(m, "is not a valid floating point")) {
        show("Número inválido favor redigitá-lo!");
    } else if (contains(m, "Key violation")) {
        show("Violação de chave primária! Código já existe! Verifique! \r" + m);
    } else if (contains(m, "Invalid input value.")) {
        show("Conteúdo do campo informado Inválido!! Após [Ok], Pressione [Esc] para retornar o "
             "conteúdo anterior");
    } else if (contains(m, "is not a valid value for field")) {
        show(rangeMessage(m));
    } else if (connectionFailed(e, up)) {
        connectionFailure(m, variant, ctx, out);
    } else if (!m.empty()) {
        show(m);
    }
}

void otherRules(const std::string& m, const ErrorContext& ctx, AppExceptionOutcome& out) {
    const std::string up = upperAscii(m);
    // The table rule is tried before the column one. A connection failure found by text here
    // always takes Variant::C. Anything else is shown raw under a generic heading, even when
    // empty.
    if (contains(up, "TABLE UNKNOWN"))
        out.boxes.push_back(tableMissing(tableName(m)));
    else if (contains(up, "COLUMN UNKNOWN"))
        out.boxes.push_back(columnMissing(columnName(m)));
    else if (contains(up, "UNABLE TO COMPLETE"))
        connectionFailure(m, Variant::C, ctx, out);
    else
        out.boxes.push_back(box("O seguinte erro ocorreu...\rErro:" + m));
}

// Any parameter whose name holds "password", in any letter case, counts.
bool isPasswordParam(const std::string& name) {
    return contains(lowerAscii(name), "password");
}

// Replaces every occurrence of the given secrets in `s` by the mask, in one pass.
std::string hideSecrets(const std::string& s, const std::vector<std::string_view>& secrets) {
    std::string out;
    // At each position the longest secret that matches is replaced, and the scan resumes after it.
    // With secrets "ab" and "abc", "xabcd" becomes "x", the mask, then "d". Empty secrets are
    // skipped, so an empty password masks nothing.
    for (std::size_t i = 0; i < s.size();) {
        std::size_t hit = 0;
        for (auto secret : secrets)
            if (!secret.empty() && secret.size() > hit && s.compare(i, secret.size(), secret) == 0)
                hit = secret.size();
        if (hit) {
            out += kMaskedValue;
            i += hit;
        } else {
            out += s[i++];
        }
    }
    return out;
}

} // namespace

// Only the first exception type matched in this chain decides the outcome; later branches are
// never reached for it.
AppExceptionOutcome classifyAppException(const std::exception& e, const ErrorContext& ctx) {
    AppExceptionOutcome out;
    const std::string m = e.what();
    if (dynamic_cast<const ENamedCause*>(&e)) {
        // A named cause's text is shown as it is, as an error.
        out.boxes.push_back(box(m, MsgIcon::Error));
    } else if (const auto* ib = dynamic_cast<const EIBInterBaseError*>(&e)) {
        // trataErroIB may give no box, in which case the outcome is empty.
        if (auto r = trataErroIB(*ib, ctx))
            out.boxes.push_back(std::move(*r));
    } else if (dynamic_cast<const EFDException*>(&e)) {
        const std::string low = lowerAscii(m);
        // Both markers, compared in any case, mean a client library of the wrong kind. That
        // message is shown with the original text under it, and the dataset rules are skipped.
        if (contains(low, lowerAscii(std::string(datasettext::kVendorLibrary))) &&
            contains(low, lowerAscii(std::string(datasettext::kArchitecture))))
            out.boxes.push_back(box("DLL de conexão “FBCLIENT.DLL” do Firebird instalado no "
                                    "servidor deve ser de mesma versão e 32 bits (x86).\r\r" +
                                        m,
                                    MsgIcon::Error));
        else
            datasetRules(e, m, Variant::FD, ctx, out);
    } else if (dynamic_cast<const EDatabaseError*>(&e)) {
        datasetRules(e, m, Variant::DB, ctx, out);
    } else if (dynamic_cast<const EConvertError*>(&e)) {
        out.boxes.push_back(box("Data ou Número Inválido.\r Verifique se os dados digitados estão "
                                "dentro da faixa permitida! O seguinte Erro Ocorreu:" +
                                m));
    } else if (dynamic_cast<const EAccessViolation*>(&e)) {
        // Access violations give a box only while a debugger is attached; otherwise the outcome is
        // empty.
        if (ctx.debuggerAttached)
            out.boxes.push_back(box("Erro de violação de compartilhamento de Memória.\rErro "
                                    "interno da aplicação.Anote o módulo que você está operando\r"
                                    " e contate seu representante...\r\r" +
                                    m));
    } else if (dynamic_cast<const EIniFileException*>(&e)) {
        // A settings file that was not written: its text names the file and
        // what to do; nothing was saved, an error.
        out.boxes.push_back(box(m, MsgIcon::Error));
    } else {
        otherRules(m, ctx, out);
    }
    return out;
}

AppExceptionOutcome classifyAppException(std::exception_ptr e, const ErrorContext& ctx) {
    // A null pointer gives an empty outcome. A thrown value that is no std::exception is
    // classified as an Exception with empty text.
    if (!e)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return classifyAppException(ex, ctx);
    } catch (...) {
        return classifyAppException(Exception(""), ctx);
    }
}

std::vector<MessageRequest> appExceptionMessages(const std::exception& e, const ErrorContext& ctx) {
    return classifyAppException(e, ctx).boxes;
}

// On a line whose name holds "password", the value is replaced whole and the name is scrubbed of
// secrets too. Other lines, and lines without "=", are scrubbed wherever the account name or the
// password appears. For example, "Password=xyz" becomes "Password=" followed by the mask.
std::vector<std::string> maskConnectionParams(const std::vector<std::string>& lines,
                                              const std::string& appPassword) {
    const std::vector<std::string_view> secrets{kAppAccountName, appPassword};
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines) {
        const std::size_t eq = line.find('=');
        if (eq != npos && isPasswordParam(line.substr(0, eq)))
            out.push_back(hideSecrets(line.substr(0, eq), secrets) + "=" + kMaskedValue);
        else
            out.push_back(hideSecrets(line, secrets));
    }
    return out;
}

// Returns empty text for a null pointer and for a thrown value that is no std::exception.
std::string exceptionMessage(std::exception_ptr e) {
    if (!e)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return {};
    }
}

} // namespace vordex
