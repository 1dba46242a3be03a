/*
 * Keeps a log context bound to a connection that the caller owns: session variables are written
 * through SET_CONTEXTO with each value bound as a parameter, and log entries are written through
 * ADDLOG. GetInstance is the only way to build a TLogDB, and it does so inside a shared_ptr so
 * that self() can hand the same object back from every operation for chaining. The helpers above
 * and below support this work: upper-casing, splitting ";" lists and quoting literals.
 * ignoredTableList works out the next value of SESSION_EXCEPT_TABLES from the current one, which
 * addTabelaIgnoraLog reads back from the attachment.
 */
#include "db/logdb.h"

#include "common/zoltini.h"
#include "db/fb/charset.h"
#include "db/fdscripts.h"
#include "db/textutil.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"

namespace vordex {

using db::trim;

namespace {

// Raised by GetInstance and by the keyed constructor whenever they get a null connection.
const char* const kNoConnection = "Obrigado informar a conexão!!!";

// Upper case of UTF-8 text: ASCII and the Latin-1 letters (à..þ, ÿ).
std::string upperLocale(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < s.size()) {
            const unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // The code point of a two-byte sequence led by 0xC3. For example, 0xC3 0xA9 gives
            // 0xE9, and subtracting 0x20 from the second byte gives 0xC3 0x89, the capital form.
            // 0xF7 is left alone because it is not a letter.
            const unsigned cp = 0xC0 | (d & 0x3F);
            if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
                out += static_cast<char>(0xC3);
                out += static_cast<char>(d - 0x20);
            } else if (cp == 0xFF) {
                // ÿ has no capital in Latin-1, so it becomes U+0178, which is two bytes led by
                // 0xC5.
                out += "\xC5\xB8"; // Ÿ
            } else {
                // Capitals and symbols led by 0xC3 are copied unchanged. Every other byte,
                // including those of other multi-byte sequences, is copied as is, and so is a lone
                // 0xC3 at the end of the text.
                out += s.substr(i, 2);
            }
            // Skips the continuation byte that was just handled.
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool isBlank(char c) {
    // Every control character and the space count as blanks; NUL does not, so it stays inside an
    // entry.
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

// Entries of a ";" list as a Delphi string list reads its delimited text:
// blanks also cut, a double-quoted part stays whole, a final ";" adds an empty
// entry.
std::vector<std::string> delimitedEntries(const std::string& text) {
    std::vector<std::string> out;
    const std::size_t n = text.size();
    std::size_t p = 0;
    // Worked example: ` a b;"x;y" ;` yields "a", "b", "x;y" and "". The blank splits a from b, and
    // the quotes keep x;y together.
    while (p < n && isBlank(text[p]))
        ++p;
    while (p < n) {
        std::string s;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    // Inside quotes, a doubled quote gives one quote character. A quote that is
                    // never closed takes the rest of the text.
                    if (p + 1 < n && text[p + 1] == '"') {
                        s += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && !isBlank(text[p]) && text[p] != ';')
                ++p;
            s = text.substr(start, p - start);
        }
        out.push_back(s);
        while (p < n && isBlank(text[p]))
            ++p;
        if (p < n && text[p] == ';') {
            // A ";" that is the last character adds one empty entry.
            if (p + 1 == n)
                out.emplace_back();
            ++p;
            while (p < n && isBlank(text[p]))
                ++p;
        }
    }
    return out;
}

// The statement that writes one session variable. The value travels as a
// parameter named after the variable, never inside the SQL text.
std::string contextStatement(const std::string& contextName) {
    // The variable name appears twice, once as a string literal and once as the parameter name, so
    // it must be valid as a parameter name.
    return "EXECUTE PROCEDURE SET_CONTEXTO('" + contextName + "', :" + contextName + ");";
}

// Server version text of the connection's server, through a helper of its own.
std::string serverVersionText(const TFDConnection& c) {
    TFDScripts f;
    // With Server set, the target becomes "srv/3050:C:\d.fdb" for Server "srv", Port "3050" and
    // Database "C:\d.fdb"; otherwise Database is used alone.
    const std::string database = trim(c.param("Server")).empty()
                                     ? c.param("Database")
                                     : trim(c.param("Server")) + "/" + trim(c.param("Port")) + ":" +
                                           trim(c.param("Database"));
    // The client library of the connection, so that one library serves the run.
    f.setConnectionParams(database, c.param("User_Name"), c.param("Password"), c.vendorLib());
    return f.getVrsFD();
}

} // namespace

// Example: O'Neil becomes 'O''Neil'.
std::string quotedSQL(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

std::string TEnumConverter::toString(TAcaoLogDB value) {
    static const char* const names[] = {"INCLUIU",  "ALTEROU",  "EXCLUIU",  "EXECUTOU", "ENTROU",
                                        "SAIU",     "SQL",      "ERRO",     "MSG",      "BACKUP",
                                        "IMPLANTA", "REIMPL",   "ACESSO",   "TERMO",    "AUTORIZA",
                                        "LAYOUT",   "INCORPDE", "DESINCDE", "DESINCLE", "TABDEF"};
    // Indexes the names table by the enum's underlying value, so the table must stay in the enum's
    // declared order. Any value outside the table gives an empty string.
    const auto i = static_cast<std::size_t>(value);
    return i < std::size(names) ? names[i] : std::string();
}

std::optional<std::string> ignoredTableList(const std::string& list, const std::string& name) {
    // A blank name gives an empty string, not nullopt.
    const std::string cleanName = trim(name);
    if (cleanName.empty())
        return std::string();
    std::string key;
    // The comparison key is the name upper-cased with every "-" removed, so "-clientes" matches
    // the entry "CLIENTES".
    for (char c : upperLocale(cleanName))
        if (c != '-')
            key += c;
    key = trim(key);
    // The added ";" makes the parsed entries end with an empty one; the removal path discards it
    // below.
    std::vector<std::string> entries = delimitedEntries(trim(list) + ";");
    auto matches = [&](const std::string& e) { return trim(upperLocale(e)) == key; };
    if (cleanName[0] != '-') {
        if (!list.empty())
            for (const auto& e : entries)
                if (matches(e))
                    return std::nullopt;
        // Adding appends the name with its original case kept to the untrimmed list: "A;B" with
        // "c" gives "A;B;c".
        return list.empty() ? cleanName : list + ";" + cleanName;
    }
    if (list.empty())
        return std::string();
    const std::size_t count = entries.size();
    // The count is fixed before any erase, so the bound check keeps the index inside the shrinking
    // vector.
    for (std::size_t i = 0; i < count; ++i)
        if (i < entries.size() && matches(entries[i]))
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    std::string out;
    // Rebuilds the list from the trimmed non-empty entries: "A;B;C" with "-b" gives "A;C".
    for (const auto& e : entries) {
        if (trim(e).empty())
            continue;
        if (!out.empty())
            out += ';';
        out += trim(e);
    }
    return out;
}

// ---- Binding ------------------------------------------------------------------

TLogDB::TLogDB() {
    // Always raises, so a TLogDB can only be built through the keyed constructor.
    throw Exception("Não use o constructor da classe diretamente, recupere a instância ativa com "
                    "TLogDB.GetInstance");
}

// Key is private, so only members of TLogDB, namely GetInstance, can call this constructor.
TLogDB::TLogDB(TFDConnection* AConexao, Key) {
    if (!AConexao)
        throw Exception(kNoConnection);
    FConexaoFD = AConexao;
}

std::shared_ptr<ILogDB> TLogDB::GetInstance(TFDConnection* AConexao) {
    if (!AConexao)
        throw Exception(kNoConnection);
    // Ownership by a shared_ptr is what lets shared_from_this in self() work.
    auto log = std::make_shared<TLogDB>(AConexao, Key{});
    // Only a closed connection with a non-blank Database is opened and given the start-of-session
    // variables. A connection that is already open is bound without them.
    if (!AConexao->connected() && !trim(AConexao->param("Database")).empty()) {
        AConexao->open();
        log->iniciaLog();
    }
    return log;
}

std::shared_ptr<ILogDB> TLogDB::self() {
    return shared_from_this();
}

// ---- Statements -----------------------------------------------------------------

void TLogDB::runSQL(const std::string& sql) {
    // Skipped silently when there is no connection or it is closed.
    if (!FConexaoFD || !FConexaoFD->connected())
        return;
    FConexaoFD->execSQL(sql);
}

void TLogDB::runSQL(const std::string& sql, const std::vector<std::string>& names,
                    const std::vector<db::SqlValue>& values) {
    if (!FConexaoFD)
        return;
    // The counts are checked before anything runs, so a mismatch sends nothing to the server.
    if (names.size() != values.size())
        throw Exception("Quantidade de parametros e valores diferente.");
    db::runWithParams(*FConexaoFD, sql, names, values);
}

// ---- Session variables ------------------------------------------------------------

void TLogDB::defineContexts(const std::vector<std::pair<std::string, std::string>>& contexts) {
    // Like a statement without parameters: only on an open connection.
    if (!FConexaoFD || !FConexaoFD->connected())
        return;
    // Every value is checked before any is written: a value that the
    // connection cannot take leaves all variables as they were.
    for (const auto& [contextName, contextValue] : contexts)
        fb::toConnectionText(FConexaoFD->characterSet(), trim(contextValue),
                             "do parâmetro " + contextName);
    // One SET_CONTEXTO per variable, in the order given.
    for (const auto& [contextName, contextValue] : contexts)
        db::runWithParams(*FConexaoFD, contextStatement(contextName), {contextName},
                          {trim(contextValue)});
}

std::shared_ptr<ILogDB> TLogDB::iniciaLog() {
    // Everything is gathered first: a failure leaves every variable untouched.
    const std::string path = trim(platform::executablePath());
    const std::string cleanName = trim(db::fileNamePart(path));
    // Counts as web when the file name contains ".DLL" or the path contains a double backslash.
    const bool web = upperLocale(cleanName).find(".DLL") != std::string::npos ||
                     path.find("\\\\") != std::string::npos;
    const std::string version = platform::fileVersion();
    const std::string computerNameOf = platform::computerName();
    const std::string ip = platform::ownIpv4();
    std::string computer = computerNameOf;
    if (!computerNameOf.empty() && !ip.empty())
        computer = computerNameOf + " (" + ip + ")";
    else if (computerNameOf.empty())
        computer = ip;
    const IniFile ini(locateIniFolder(kSettingsFileName) + kSettingsFileName);
    const std::string stationType =
        trim(ini.readString(kSectionZolt, kKeyStationType, kStationTerminal));
    const std::string osUser = platform::userName();
    // Read through a separate helper, so the connection itself runs nothing before defineContexts.
    const std::string server = FConexaoFD ? trim(serverVersionText(*FConexaoFD)) : std::string();

    defineContexts({
        {"SESSION_WEB", web ? "S" : "N"},
        {"SESSION_PROCESSO_CAM", path},
        {"SESSION_PROCESSO_NOME", cleanName},
        {"SESSION_PROCESSO_VRS", version},
        {"SESSION_COMPUTADOR", computer},
        {"SESSION_TIPOCNX", stationType},
        {"SESSION_USER_SO", osUser},
        {"SESSION_CONECTADO_FB", server},
    });
    return self();
}

std::shared_ptr<ILogDB> TLogDB::logLigado() {
    // A literal value with no parameter, so it goes through runSQL and only runs on an open
    // connection.
    runSQL("EXECUTE PROCEDURE SET_CONTEXTO('SESSION_LOG', 'S');");
    return self();
}

std::shared_ptr<ILogDB> TLogDB::logDesligado() {
    runSQL("EXECUTE PROCEDURE SET_CONTEXTO('SESSION_LOG', 'N');");
    return self();
}

std::shared_ptr<ILogDB> TLogDB::logNomeUsuarioZOLT(const std::string& ANomeUsuarioZOLT) {
    defineContexts({{"SESSION_USER", ANomeUsuarioZOLT}});
    return self();
}

std::shared_ptr<ILogDB> TLogDB::logCpfUsuarioZOLT(const std::string& ACpfUsuarioZOLT) {
    defineContexts({{"SESSION_CPF", ACpfUsuarioZOLT}});
    return self();
}

std::shared_ptr<ILogDB> TLogDB::addTabelaIgnoraLog(const std::string& ATabelaIgnoraLog) {
    std::string list;
    // On a closed connection the current list is taken as empty.
    if (FConexaoFD && FConexaoFD->connected()) {
        TFDQuery q(FConexaoFD);
        q.setSQL("SELECT RDB$GET_CONTEXT('USER_SESSION', 'SESSION_EXCEPT_TABLES') AS "
                 "SESSION_EXCEPT_TABLES FROM RDB$DATABASE");
        q.open();
        if (!q.eof())
            list = trim(q.fieldByName("SESSION_EXCEPT_TABLES"));
    }
    const std::optional<std::string> fresh = ignoredTableList(list, ATabelaIgnoraLog);
    // nullopt means the name is already listed, so nothing is written.
    if (fresh)
        defineContexts({{"SESSION_EXCEPT_TABLES", *fresh}});
    return self();
}

// ---- Log entries ----------------------------------------------------------------------

std::shared_ptr<ILogDB> TLogDB::addTextoLog(const std::string& ATexto, int ADB) {
    // Blank text writes nothing. ADB goes into the SQL text as digits and the action is fixed as
    // 'MSG'.
    if (!trim(ATexto).empty())
        runSQL("EXECUTE PROCEDURE ADDLOG(:TEXTOLOG, 'MSG', NULL, " + std::to_string(ADB) + ");",
               {"TEXTOLOG"}, {trim(ATexto)});
    return self();
}

std::shared_ptr<ILogDB> TLogDB::addTextoLog(const std::string& ATexto, TAcaoLogDB AAcao, int ADB) {
    if (!trim(ATexto).empty())
        runSQL("EXECUTE PROCEDURE ADDLOG(:TEXTOLOG, " +
                   quotedSQL(trim(db::upperAscii(TEnumConverter::toString(AAcao)))) + ", NULL, " +
                   std::to_string(ADB) + ");",
               {"TEXTOLOG"}, {trim(ATexto)});
    return self();
}

std::shared_ptr<ILogDB> TLogDB::addTextoLog(const std::string& ATexto, TAcaoLogDB AAcao,
                                            const std::string& ATabela, int ADB) {
    if (trim(ATexto).empty())
        return self();
    // The table name travels as a parameter, like the text.
    const bool noTable = trim(ATabela).empty();
    runSQL("EXECUTE PROCEDURE ADDLOG(:TEXTOLOG, " +
               quotedSQL(trim(db::upperAscii(TEnumConverter::toString(AAcao)))) + ", " +
               (noTable ? "NULL" : ":TABELA") + ", " + std::to_string(ADB) + ");",
           {"TEXTOLOG", "TABELA"},
           {trim(ATexto), noTable ? db::SqlValue() : trim(upperLocale(ATabela))});
    return self();
}

} // namespace vordex
