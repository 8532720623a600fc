/*
 * Runs a small SQL-like query language over in-memory tables. `tokenize` turns the text into
 * tokens, ending with an End token. `Parser` builds a `Query` tree by recursive descent, with OR
 * over AND over NOT and parentheses over comparisons. `Evaluator` checks table and column names,
 * then filters, sorts, slices and projects rows. Failures go into a shared `Error`, and the parser
 * keeps the first one it records. `runMulti` runs a JSON object of named queries in the order they
 * are written, and a query can read another as table "#name", which is run on demand and kept.
 */
#include "Fql.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <memory>

namespace Fql {

namespace {

// Codes stored in `Error::code`: `kParserError` for syntax, unknown tables and queries that cannot
// be run; `kUnknownColumn` for names outside a table's columns.
constexpr int kParserError = 601;
constexpr int kUnknownColumn = 602;

// `position` is the index in the query string where the token starts and is used in error
// messages; the End token's position is the query's length.
struct Token
{
    enum Kind { Word, Number, Text, Symbol, End } kind = End;
    QString text;
    qsizetype position = 0;
};

// Scans once from left to right. Words start with a letter, '_' or '#' and may go on with letters,
// digits, '_' and '.', so "#friends" or "a.b" is one word. On a bad character or an open string it
// returns an empty list with the code set.
QList<Token> tokenize(const QString &query, Error *error)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = query.size();
    while (i < n) {
        const QChar c = query.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token token;
        token.position = i;
        // The leading '#' lets a multiquery reference such as "#q1" come through as one Word,
        // which later names a table.
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#')) {
            qsizetype end = i + 1;
            while (end < n && (query.at(end).isLetterOrNumber() || query.at(end) == QLatin1Char('_')
                               || query.at(end) == QLatin1Char('.')))
                ++end;
            token.kind = Token::Word;
            token.text = query.mid(i, end - i);
            i = end;
        } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && query.at(i + 1).isDigit())) {
            qsizetype end = i + 1;
            while (end < n && (query.at(end).isDigit() || query.at(end) == QLatin1Char('.')))
                ++end;
            token.kind = Token::Number;
            token.text = query.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // The string ends at the next quote of the same kind and there are no escapes, so
            // "it's" is one Text token holding it's.
            const qsizetype end = query.indexOf(c, i + 1);
            if (end < 0) {
                error->code = kParserError;
                error->message = QStringLiteral("Parser error: unterminated string at position %1.").arg(i);
                return {};
            }
            token.kind = Token::Text;
            token.text = query.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            // Two-character operators are tried first, so "<=" is not split into "<" and "=".
            static const QStringList pairs = {QStringLiteral("!="), QStringLiteral("<>"), QStringLiteral("<="),
                                              QStringLiteral(">=")};
            const QString two = query.mid(i, 2);
            token.kind = Token::Symbol;
            if (pairs.contains(two)) {
                token.text = two;
                i += 2;
            } else if (QStringLiteral("(),=<>*").contains(c)) {
                token.text = c;
                ++i;
            } else {
                error->code = kParserError;
                error->message = QStringLiteral("Parser error: unexpected '%1' at position %2.").arg(c).arg(i);
                return {};
            }
        }
        tokens.append(token);
    }
    // The End token lets the parser look one token past the last real one without a range check;
    // `next()` never moves beyond it.
    Token end;
    end.position = n;
    tokens.append(end);
    return tokens;
}

// A value in a form that compares the same whether it came as a number or
// as text: ids arrive both ways.
QString keyOf(const QJsonValue &value)
{
    // Whole numbers print without a fraction, so 5 and "5" both give key "5". Other doubles use 17
    // significant digits so that distinct values keep distinct keys. Booleans become "1" or "0",
    // and null, arrays and objects give an empty key.
    if (value.isDouble()) {
        const QVariant variant = value.toVariant();
        if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int)
            return QString::number(variant.toLongLong());
        const double number = value.toDouble();
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.isString())
        return value.toString();
    return QString();
}

// Strings that parse as numbers count as numbers, so "42" and 42 compare numerically. Null,
// arrays, objects and non-numeric strings give no value, because their string form does not parse.
std::optional<double> numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

struct Query;

// `column` holds a lowercased column name when `kind` is Column; otherwise `literal` holds the
// value.
struct Operand
{
    enum Kind { Column, Literal } kind = Literal;
    QString column;
    QJsonValue literal;
};

// And and Or use `left` and `right`; Not uses only `left`; Compare uses `a`, `op` and `b`; In uses
// `a` with either `subquery` or `list`, plus `negated` for NOT IN.
struct Expr
{
    enum Kind { And, Or, Not, Compare, In } kind = Compare;
    std::unique_ptr<Expr> left;
    std::unique_ptr<Expr> right;
    Operand a;
    Operand b;
    QString op;
    bool negated = false;
    std::shared_ptr<Query> subquery;
    QList<QJsonValue> list;
};

// `fields` are lowercased and `all` marks SELECT *; `table` keeps its case; a `limit` of -1 means
// no limit.
struct Query
{
    QStringList fields;
    bool all = false;
    QString table;
    std::unique_ptr<Expr> where;
    QString orderBy;
    bool descending = false;
    int limit = -1;
    int offset = 0;
};

// `m_at` indexes the current token. Each rule returns null or nullopt on failure, after `failHere`
// has recorded the reason.
class Parser
{
public:
    Parser(QList<Token> tokens, Error *error) : m_tokens(std::move(tokens)), m_error(error) {}

    // Reads SELECT fields FROM table [WHERE expr] [ORDER BY column [ASC|DESC]] [LIMIT n [, m]], in
    // that order only. It stops before any trailing tokens, which the caller checks.
    std::shared_ptr<Query> query()
    {
        auto result = std::make_shared<Query>();
        if (!expectWord("SELECT"))
            return nullptr;
        if (isSymbol("*")) {
            next();
            result->all = true;
        } else {
            do {
                if (peek().kind != Token::Word)
                    return fail();
                result->fields.append(next().text.toLower());
            } while (acceptSymbol(","));
        }
        if (!expectWord("FROM"))
            return nullptr;
        if (peek().kind != Token::Word)
            return fail();
        result->table = next().text;
        if (acceptWord("WHERE")) {
            result->where = expression();
            if (!result->where)
                return nullptr;
        }
        if (acceptWord("ORDER")) {
            if (!expectWord("BY") || peek().kind != Token::Word)
                return fail();
            result->orderBy = next().text.toLower();
            if (acceptWord("DESC"))
                result->descending = true;
            else
                acceptWord("ASC");
        }
        if (acceptWord("LIMIT")) {
            if (peek().kind != Token::Number)
                return fail();
            result->limit = next().text.toInt();
            if (acceptSymbol(",")) {
                if (peek().kind != Token::Number)
                    return fail();
                // With two numbers the first is the offset: LIMIT 10, 5 skips 10 rows and returns
                // 5.
                result->offset = result->limit;
                result->limit = next().text.toInt();
            }
        }
        return result;
    }

    // Used after a full query has been parsed, to reject tokens left over after it.
    bool atEnd() const { return m_tokens.at(m_at).kind == Token::End; }
    std::shared_ptr<Query> fail()
    {
        failHere();
        return nullptr;
    }

private:
    const Token &peek() const { return m_tokens.at(m_at); }
    // Returns the current token and advances, but stays on the last (End) token, so calls at the
    // end keep returning End.
    const Token &next() { return m_tokens.at(m_at < m_tokens.size() - 1 ? m_at++ : m_at); }
    bool isWord(const char *word) const
    {
        return peek().kind == Token::Word && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char *symbol) const
    {
        return peek().kind == Token::Symbol && peek().text == QLatin1String(symbol);
    }
    bool acceptWord(const char *word)
    {
        if (!isWord(word))
            return false;
        next();
        return true;
    }
    bool acceptSymbol(const char *symbol)
    {
        if (!isSymbol(symbol))
            return false;
        next();
        return true;
    }
    bool expectWord(const char *word)
    {
        if (acceptWord(word))
            return true;
        failHere();
        return false;
    }
    // Keeps the first error only. Failures reported while unwinding nested rules would otherwise
    // replace it with a message about a later token.
    void failHere()
    {
        if (m_error->code)
            return;
        m_error->code = kParserError;
        m_error->message = peek().kind == Token::End
            ? QStringLiteral("Parser error: unexpected end of query.")
            : QStringLiteral("Parser error: unexpected '%1' at position %2.").arg(peek().text).arg(peek().position);
    }

    // OR binds loosest and groups to the left: "a=1 OR b=2 OR c=3" builds Or(Or(a, b), c). Because
    // AND is parsed inside, "a=1 OR b=2 AND c=3" becomes Or(a, And(b, c)).
    std::unique_ptr<Expr> expression()
    {
        auto left = conjunction();
        while (left && acceptWord("OR")) {
            auto node = std::make_unique<Expr>();
            node->kind = Expr::Or;
            node->left = std::move(left);
            node->right = conjunction();
            if (!node->right)
                return nullptr;
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Expr> conjunction()
    {
        auto left = unary();
        while (left && acceptWord("AND")) {
            auto node = std::make_unique<Expr>();
            node->kind = Expr::And;
            node->left = std::move(left);
            node->right = unary();
            if (!node->right)
                return nullptr;
            left = std::move(node);
        }
        return left;
    }

    // NOT takes only the next unary, so "NOT a=1 AND b=2" is And(Not(a=1), b=2).
    std::unique_ptr<Expr> unary()
    {
        if (acceptWord("NOT")) {
            auto node = std::make_unique<Expr>();
            node->kind = Expr::Not;
            node->left = unary();
            return node->left ? std::move(node) : nullptr;
        }
        if (acceptSymbol("(")) {
            auto inner = expression();
            // Records a missing ")"; if the inner expression already failed, the earlier message
            // stays.
            if (!inner || !acceptSymbol(")")) {
                failHere();
                return nullptr;
            }
            return inner;
        }
        return comparison();
    }

    // Any Word becomes a column, so unquoted words can never be literal values. Numbers with a '.'
    // become doubles and the rest become 64-bit integers.
    std::optional<Operand> operand()
    {
        Operand operand;
        const Token token = next();
        switch (token.kind) {
        case Token::Word:
            operand.kind = Operand::Column;
            operand.column = token.text.toLower();
            return operand;
        case Token::Number:
            operand.literal = token.text.contains(QLatin1Char('.')) ? QJsonValue(token.text.toDouble())
                                                                     : QJsonValue(token.text.toLongLong());
            return operand;
        case Token::Text:
            operand.literal = token.text;
            return operand;
        default:
            // Steps back so the error names the offending token rather than the one after it.
            --m_at;
            failHere();
            return std::nullopt;
        }
    }

    std::unique_ptr<Expr> comparison()
    {
        const std::optional<Operand> a = operand();
        if (!a)
            return nullptr;
        auto node = std::make_unique<Expr>();
        node->a = *a;
        // NOT after an operand is accepted only as the start of NOT IN.
        if (acceptWord("NOT")) {
            node->negated = true;
            if (!isWord("IN")) {
                failHere();
                return nullptr;
            }
        }
        if (acceptWord("IN")) {
            node->kind = Expr::In;
            if (!acceptSymbol("(")) {
                failHere();
                return nullptr;
            }
            // A subquery inside IN reuses `query()`, and its closing ")" is then checked by the
            // same test as a list's.
            if (isWord("SELECT")) {
                node->subquery = query();
                if (!node->subquery)
                    return nullptr;
            } else {
                do {
                    const std::optional<Operand> item = operand();
                    // IN lists take only literals, so a column name here is an error.
                    if (!item || item->kind != Operand::Literal) {
                        failHere();
                        return nullptr;
                    }
                    node->list.append(item->literal);
                } while (acceptSymbol(","));
            }
            if (!acceptSymbol(")")) {
                failHere();
                return nullptr;
            }
            return node;
        }
        static const QStringList operators = {QStringLiteral("="), QStringLiteral("!="), QStringLiteral("<>"),
                                              QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="),
                                              QStringLiteral(">=")};
        if (peek().kind != Token::Symbol || !operators.contains(peek().text)) {
            failHere();
            return nullptr;
        }
        node->kind = Expr::Compare;
        node->op = next().text;
        const std::optional<Operand> b = operand();
        if (!b)
            return nullptr;
        node->b = *b;
        return node;
    }

    QList<Token> m_tokens;
    qsizetype m_at = 0;
    Error *m_error;
};

// Evaluates one parsed `Query` against tables supplied by the `Tables` callable. `m_sets` caches
// the membership set of each IN node for the life of this evaluator.
class Evaluator
{
public:
    Evaluator(const Tables &tables, Error *error) : m_tables(tables), m_error(error) {}

    // Names are checked before any row is read, so an unknown column fails even on an empty table.
    // Then rows are filtered, stably sorted, sliced and projected. A failing subquery inside WHERE
    // makes `test` return nullopt, which aborts the whole query.
    std::optional<Table> evaluate(const Query &query)
    {
        const std::optional<Table> source = m_tables(query.table);
        if (!source) {
            m_error->code = kParserError;
            m_error->message = QStringLiteral("Parser error: unknown table '%1'.").arg(query.table);
            return std::nullopt;
        }
        // Explicit fields were lowercased by the parser and the lookup is case-sensitive, so they
        // match only lowercase source columns; SELECT * takes the columns as given.
        const QStringList fields = query.all ? source->columns : query.fields;
        for (const QString &field : fields) {
            if (!source->columns.contains(field)) {
                m_error->code = kUnknownColumn;
                m_error->message = QStringLiteral("%1 is not a member of the %2 table.").arg(field, query.table);
                return std::nullopt;
            }
        }
        if (!checkColumns(query.where.get(), *source, query.table))
            return std::nullopt;

        QList<QJsonObject> rows;
        for (const QJsonObject &row : source->rows) {
            const std::optional<bool> keep = query.where ? test(*query.where, row) : std::optional<bool>(true);
            if (!keep)
                return std::nullopt;
            if (*keep)
                rows.append(row);
        }
        if (!query.orderBy.isEmpty()) {
            // Both directions are computed so that DESC reverses the strict order without swapping
            // equal keys. `stable_sort` keeps rows with equal keys in source order either way.
            std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject &x, const QJsonObject &y) {
                const bool less = lessThan(x.value(query.orderBy), y.value(query.orderBy));
                const bool greater = lessThan(y.value(query.orderBy), x.value(query.orderBy));
                return query.descending ? greater : less;
            });
        }
        // A length of -1 takes every row from the offset on. With 7 rows, offset 5 and limit 10
        // the result is rows 5 and 6; an offset past the end gives no rows.
        rows = rows.mid(query.offset, query.limit >= 0 ? query.limit : -1);

        Table result;
        result.columns = fields;
        for (const QJsonObject &row : std::as_const(rows)) {
            QJsonObject selected;
            for (const QString &field : fields) {
                // A column missing from a row is left out of that result object, not set to null.
                if (row.contains(field))
                    selected.insert(field, row.value(field));
            }
            result.rows.append(selected);
        }
        return result;
    }

private:
    // Walks `left` and `right` recursively but not subqueries, which are checked when their own
    // `evaluate` runs. The operands of And, Or and Not nodes are default Literals, so they pass.
    bool checkColumns(const Expr *expr, const Table &table, const QString &name)
    {
        if (!expr)
            return true;
        for (const Operand *operand : {&expr->a, &expr->b}) {
            if (operand->kind == Operand::Column && !table.columns.contains(operand->column)) {
                m_error->code = kUnknownColumn;
                m_error->message = QStringLiteral("%1 is not a member of the %2 table.").arg(operand->column, name);
                return false;
            }
        }
        return checkColumns(expr->left.get(), table, name) && checkColumns(expr->right.get(), table, name);
    }

    static QJsonValue valueOf(const Operand &operand, const QJsonObject &row)
    {
        return operand.kind == Operand::Column ? row.value(operand.column) : operand.literal;
    }

    // Compares numerically when both values parse as numbers, otherwise by key strings. Null or
    // missing values have an empty key and sort before any value with a non-empty key.
    static bool lessThan(const QJsonValue &x, const QJsonValue &y)
    {
        const std::optional<double> a = numberOf(x);
        const std::optional<double> b = numberOf(y);
        if (a && b)
            return *a < *b;
        return keyOf(x) < keyOf(y);
    }

    // A null or missing value on either side makes every operator false, including != and <>. Two
    // strings always compare as text, so "10" < "9" holds, while 10 < "9" compares numbers. For 5
    // = "5" the keys are equal, giving order 0.
    static bool compare(const QJsonValue &x, const QString &op, const QJsonValue &y)
    {
        if (x.isNull() || x.isUndefined() || y.isNull() || y.isUndefined())
            return false;
        const std::optional<double> a = numberOf(x);
        const std::optional<double> b = numberOf(y);
        int order;
        if (a && b && !(x.isString() && y.isString()))
            order = keyOf(x) == keyOf(y) ? 0 : (*a < *b ? -1 : 1);
        else
            order = keyOf(x).compare(keyOf(y));
        if (op == QLatin1String("="))
            return order == 0;
        if (op == QLatin1String("!=") || op == QLatin1String("<>"))
            return order != 0;
        if (op == QLatin1String("<"))
            return order < 0;
        if (op == QLatin1String(">"))
            return order > 0;
        if (op == QLatin1String("<="))
            return order <= 0;
        return order >= 0;
    }

    // AND and OR short-circuit on the left result. A nullopt from a failed subquery passes up
    // unchanged, including through NOT.
    std::optional<bool> test(const Expr &expr, const QJsonObject &row)
    {
        switch (expr.kind) {
        case Expr::And: {
            const std::optional<bool> left = test(*expr.left, row);
            if (!left || !*left)
                return left;
            return test(*expr.right, row);
        }
        case Expr::Or: {
            const std::optional<bool> left = test(*expr.left, row);
            if (!left || *left)
                return left;
            return test(*expr.right, row);
        }
        case Expr::Not: {
            const std::optional<bool> inner = test(*expr.left, row);
            return inner ? std::optional<bool>(!*inner) : std::nullopt;
        }
        case Expr::Compare:
            return compare(valueOf(expr.a, row), expr.op, valueOf(expr.b, row));
        case Expr::In: {
            const std::optional<QSet<QString>> set = members(expr);
            if (!set)
                return std::nullopt;
            const QJsonValue value = valueOf(expr.a, row);
            // A null or missing value is never found, so NOT IN is true for it.
            const bool found = !value.isNull() && !value.isUndefined() && set->contains(keyOf(value));
            return expr.negated ? !found : found;
        }
        }
        // Reached only if `kind` holds a value outside the enum.
        return false;
    }

    // The values an IN tests against: every selected column of every row of
    // the subquery, worked out once per subquery.
    std::optional<QSet<QString>> members(const Expr &expr)
    {
        // Keyed by node address, which stays fixed while the tree lives. `test` runs once per row,
        // but each subquery runs once per evaluator.
        const auto known = m_sets.constFind(&expr);
        if (known != m_sets.constEnd())
            return *known;
        QSet<QString> set;
        if (expr.subquery) {
            // The inner evaluator shares the tables and the error but has its own cache.
            Evaluator inner(m_tables, m_error);
            const std::optional<Table> table = inner.evaluate(*expr.subquery);
            if (!table)
                return std::nullopt;
            for (const QJsonObject &row : table->rows) {
                for (const QString &column : table->columns) {
                    const QJsonValue value = row.value(column);
                    if (!value.isNull() && !value.isUndefined())
                        set.insert(keyOf(value));
                }
            }
        } else {
            for (const QJsonValue &value : expr.list)
                set.insert(keyOf(value));
        }
        m_sets.insert(&expr, set);
        return set;
    }

    const Tables &m_tables;
    Error *m_error;
    QHash<const Expr *, QSet<QString>> m_sets;
};

} // namespace

// Tokenizes, parses and evaluates, stopping at the first failure. `error->code` must be zero on
// entry, because a failed tokenize is detected only by a nonzero code.
std::optional<Table> run(const QString &query, const Tables &tables, Error *error)
{
    const QList<Token> tokens = tokenize(query, error);
    if (error->code)
        return std::nullopt;
    Parser parser(tokens, error);
    const std::shared_ptr<Query> parsed = parser.query();
    if (!parsed)
        return std::nullopt;
    // A complete query followed by more tokens, such as "SELECT a FROM t x", fails with the error
    // at "x".
    if (!parser.atEnd()) {
        parser.fail();
        return std::nullopt;
    }
    Evaluator evaluator(tables, error);
    return evaluator.evaluate(*parsed);
}

std::optional<QJsonArray> runMulti(const QString &queriesJson, const Tables &tables, Error *error)
{
    const QJsonDocument document = QJsonDocument::fromJson(queriesJson.toUtf8());
    if (!document.isObject()) {
        error->code = kParserError;
        error->message = QStringLiteral("Parser error: the queries are not a JSON object.");
        return std::nullopt;
    }
    const QJsonObject queries = document.object();
    QStringList order = queries.keys();
    // `QJsonObject` returns its keys sorted alphabetically. Sorting them by the first occurrence
    // of the quoted name in the raw text restores the written order.
    std::sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        return queriesJson.indexOf(QLatin1Char('"') + a + QLatin1Char('"'))
             < queriesJson.indexOf(QLatin1Char('"') + b + QLatin1Char('"'));
    });

    QHash<QString, Table> results;
    QSet<QString> running;
    // Declared before `withMembers` so that lambda can capture it by reference; `resolve` is
    // assigned afterwards.
    std::function<std::optional<Table>(const QString &)> resolve;
    // "#name" is another query of the multiquery, run when first needed.
    const Tables withMembers = [&](const QString &name) -> std::optional<Table> {
        if (!name.startsWith(QLatin1Char('#')))
            return tables(name);
        return resolve(name.mid(1));
    };
    resolve = [&](const QString &name) -> std::optional<Table> {
        const auto done = results.constFind(name);
        if (done != results.constEnd())
            return *done;
        // `running` stops a query that refers to itself, directly or through others. The cycle
        // returns nullopt, which the referring query reports as an unknown table, as it does for
        // names not in the object.
        if (!queries.contains(name) || running.contains(name))
            return std::nullopt;
        running.insert(name);
        const std::optional<Table> table = run(queries.value(name).toString(), withMembers, error);
        running.remove(name);
        // Stored results let a query that is both listed and referenced by others run once.
        if (table)
            results.insert(name, *table);
        return table;
    };

    QJsonArray answer;
    for (const QString &name : std::as_const(order)) {
        const std::optional<Table> table = resolve(name);
        if (!table) {
            // A generic message is set only when no more specific error was recorded.
            if (!error->code) {
                error->code = kParserError;
                error->message = QStringLiteral("Parser error: query '%1' cannot be run.").arg(name);
            }
            return std::nullopt;
        }
        QJsonArray rows;
        for (const QJsonObject &row : table->rows)
            rows.append(row);
        // Each entry holds the query's name and its rows under "fql_result_set", in the order the
        // queries were written.
        answer.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("fql_result_set"), rows}});
    }
    return answer;
}

} // namespace Fql
