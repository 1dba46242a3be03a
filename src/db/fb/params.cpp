// Statements with input values: the "?" markers of a prepared statement get
// their values through an input XSQLDA built from the values' own types; the
// server converts them to the types the statement expects.
#include "db/fb/fb.h"

#include "errors/exceptions.h"

#include <cstring>

namespace vordex::fb {

// Each value becomes one nullable XSQLVAR typed by the value itself, whose bytes live in `data`
// and whose indicator lives in `nulls`; both must outlive the execute call below, which reads
// through the pointers set in the loop.
void Statement::execute(const std::vector<Param>& params) {
    // Without values, no input XSQLDA is built and the plain execute runs.
    if (params.empty()) {
        execute();
        return;
    }
    const int n = static_cast<int>(params.size());
    std::unique_ptr<char[]> storage = std::make_unique<char[]>(XSQLDA_LENGTH(n));
    // Zeroed so that sqlscale, sqlsubtype and every name field start at 0.
    std::memset(storage.get(), 0, XSQLDA_LENGTH(n));
    auto* in = reinterpret_cast<XSQLDA*>(storage.get());
    in->version = SQLDA_VERSION1;
    in->sqln = static_cast<ISC_SHORT>(n);
    in->sqld = static_cast<ISC_SHORT>(n);
    std::vector<std::vector<char>> data(params.size());
    std::vector<short> nulls(params.size(), 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Param& p = params[i];
        XSQLVAR& v = in->sqlvar[i];
        std::vector<char>& d = data[i];
        switch (p.kind) {
        case Param::Kind::Null:
            // A null goes as a nullable one-byte text with indicator -1; the one byte only gives
            // sqldata an address.
            v.sqltype = SQL_TEXT | 1;
            d.assign(1, 0);
            nulls[i] = -1;
            break;
        case Param::Kind::Text:
            // Keeps the length inside the ISC_SHORT sqllen.
            if (p.text.size() > 32765)
                throw EFDException("A text parameter is longer than 32765 bytes");
            v.sqltype = SQL_TEXT | 1;
            d.assign(p.text.begin(), p.text.end());
            // An empty text still gets one byte so that sqldata points somewhere, while sqllen
            // stays 0.
            if (d.empty())
                d.push_back(0);
            v.sqllen = static_cast<ISC_SHORT>(p.text.size());
            break;
        case Param::Kind::Int64:
            v.sqltype = SQL_INT64 | 1;
            d.resize(sizeof(ISC_INT64));
            std::memcpy(d.data(), &p.int64, sizeof(ISC_INT64));
            v.sqllen = sizeof(ISC_INT64);
            break;
        case Param::Kind::Double:
            v.sqltype = SQL_DOUBLE | 1;
            d.resize(sizeof(double));
            std::memcpy(d.data(), &p.dbl, sizeof(double));
            v.sqllen = sizeof(double);
            break;
        case Param::Kind::Boolean:
            v.sqltype = SQL_BOOLEAN | 1;
            d.assign(1, p.boolean ? 1 : 0);
            v.sqllen = 1;
            break;
        }
        v.sqldata = d.data();
        v.sqlind = &nulls[i];
    }

    ISC_STATUS_ARRAY status{};
    const auto wait = att_.waiting();
    // A singleton with outputs (procedure outputs, RETURNING) gets its values from this same call
    // into out_; fetch then yields them as one row through singletonRow_.
    if (singleton_ && returnsRows()) {
        api_.dsql_execute2(status, tr_.handle(), &handle_, SQLDA_VERSION1, in, out_);
        att_.check(status);
        singletonRow_ = true;
        return;
    }
    api_.dsql_execute2(status, tr_.handle(), &handle_, SQLDA_VERSION1, in, nullptr);
    att_.check(status);
    // Otherwise a cursor is open only when the statement described output columns.
    cursorOpen_ = returnsRows();
}

} // namespace vordex::fb
