#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The part of the social network's query language that the program's
// queries use: SELECT columns FROM table [WHERE condition] [ORDER BY column
// [DESC]] [LIMIT n], with AND, OR, NOT, parentheses, = != <> < > <= >=, and
// IN over a list or a subquery; "#name" names another query of the same
// multiquery. Tables are lists of JSON rows that the caller provides.
namespace Fql {

struct Table
{
    QStringList columns;
    QList<QJsonObject> rows;
};

struct Error
{
    int code = 0;
    QString message;
};

// The table of that name, or nothing when there is no such table.
using Tables = std::function<std::optional<Table>(const QString &name)>;

// One query; the rows hold only the selected columns.
std::optional<Table> run(const QString &query, const Tables &tables, Error *error);

// A multiquery: a JSON object of named queries. The answer lists every
// query's result set as {"name", "fql_result_set"}, in the order the queries
// stand in the text.
std::optional<QJsonArray> runMulti(const QString &queriesJson, const Tables &tables, Error *error);

} // namespace Fql
