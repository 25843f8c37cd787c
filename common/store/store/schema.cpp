#include "store/schema.h"

#include "store/booksschema.h"
#include "store/dialect.h"
#include "store/errors.h"
#include "store/oplog.h"
#include "store/query.h"
#include "store/store.h"
#include "store/version.h"

#include <QSysInfo>

#include <algorithm>
#include <functional>

namespace store {

const QStringList &rightColumns()
{
    static const QStringList cols = {
        QStringLiteral("会员卡管理"), QStringLiteral("后台管理"), QStringLiteral("会员卡发行"),
        QStringLiteral("会员卡修改"), QStringLiteral("会员卡扣款"), QStringLiteral("会员卡充值"),
        QStringLiteral("会员卡误收"), QStringLiteral("会员卡挂失"), QStringLiteral("会员卡密码修改"),
        QStringLiteral("会员卡资料输出"), QStringLiteral("会员卡换卡"), QStringLiteral("会员回访"),
        QStringLiteral("前台问题记录"), QStringLiteral("补打凭证"), QStringLiteral("交接班报表"),
        QStringLiteral("会员卡高级查询"), QStringLiteral("前台删除失效卡"),
        QStringLiteral("修改会员卡到期时间"), QStringLiteral("修改会员卡付款方式"),
        QStringLiteral("会员卡销售统计"), QStringLiteral("会员卡发行稽核"),
        QStringLiteral("会员卡消费稽核"), QStringLiteral("会员卡资料管理"),
        QStringLiteral("后台删除失效卡"), QStringLiteral("操作日志"), QStringLiteral("后台问题记录"),
        QStringLiteral("用户设置"), QStringLiteral("收银点设置"), QStringLiteral("卡类型设置"),
        QStringLiteral("系统参数"), QStringLiteral("付款方式设置"), QStringLiteral("系统维护"),
        QStringLiteral("用户资料设置"), QStringLiteral("删除历史数据"),
    };
    return cols;
}

const QStringList &extraRightColumns()
{
    static const QStringList cols = QStringList{
        QStringLiteral("初始化数据库"), QStringLiteral("客户档案管理"), QStringLiteral("短信中心管理"),
        QStringLiteral("导出客户资料"), QStringLiteral("新增客户档案"), QStringLiteral("修改客户档案"),
        QStringLiteral("删除客户档案"),
    } + booksRightColumns();
    return cols;
}

namespace {

// The schema as data: every engine gets its statements from this one
// description (see tableSql and indexSql).
enum class Type { Id, Text, Integer, Money };

struct Column {
    QString name;
    Type type;
    bool notNull = false;
    QString defaultSql;  // a literal, or nowMark for the current date-time
    bool primaryKey = false;
};

struct Table {
    QString schema;
    QString name;
    QList<Column> columns;
};

struct Index {
    QString schema;
    QString name;
    QString table;
    QString columns;
    bool unique = false;
    QString where;
    // The schema version that last changed its columns: files of an earlier
    // version hold it with other columns, and their upgrade builds it anew.
    int changedIn = 0;
};

const QString nowMark = QStringLiteral("now");

// Column kinds. Dates and times are text "yyyy-MM-dd HH:mm:ss"; yes/no
// columns are integers that never hold null; money and counts default to 0.
Column id() { return {QStringLiteral("id"), Type::Id}; }
Column text(const char *n) { return {QString::fromUtf8(n), Type::Text}; }
Column required(const char *n) { return {QString::fromUtf8(n), Type::Text, true}; }
Column text(const char *n, const char *def) { return {QString::fromUtf8(n), Type::Text, false, QString::fromUtf8(def)}; }
Column now(const char *n) { return {QString::fromUtf8(n), Type::Text, false, nowMark}; }
Column money(const char *n) { return {QString::fromUtf8(n), Type::Money, false, QStringLiteral("0")}; }
Column count(const char *n) { return {QString::fromUtf8(n), Type::Integer, false, QStringLiteral("0")}; }
Column yesNo(const QString &n) { return {n, Type::Integer, true, QStringLiteral("0")}; }
Column yesNo(const char *n) { return yesNo(QString::fromUtf8(n)); }

QList<Column> texts(std::initializer_list<const char *> names)
{
    QList<Column> cols;
    for (const char *n : names)
        cols << text(n);
    return cols;
}

const QList<Table> &tables()
{
    static const QList<Table> all = [] {
        QList<Column> user = {id(), required("用户名"), text("口令"), text("姓名"), text("添加人"),
                              text("修改人"), text("修改时间"), yesNo("系统内定"), yesNo("是否停用")};
        for (const QString &c : rightColumns() + extraRightColumns())
            user << yesNo(c);
        return QList<Table>{
            // print.dll: members, journal, ID-number prefixes.
            {QStringLiteral("main"), QStringLiteral("会员表"),
             QList<Column>{id(), required("卡号")}
                 + texts({"自编号", "协议名称", "姓名", "性别", "身份证号", "住址", "电话", "手机", "公司",
                          "生日月份", "生日日期", "说明"})
                 + QList<Column>{yesNo("订阅短信"), yesNo("是记次卡"), text("验证方式"), money("金额"),
                                 money("开卡额"), money("充值总额"), money("赠送总额"), money("消费总额"),
                                 money("误收总额"), count("有效次数"), count("使用次数"), text("失效时间"),
                                 text("开卡人"), text("创建收银点名称"), now("创建时间"), text("最后一次消费时间"),
                                 text("状态", "'正常'"), text("挂失原因"), text("挂失时间"), text("挂失操作员"),
                                 yesNo("已稽核"), text("稽核人"), text("稽核时间")}},
            {QStringLiteral("main"), QStringLiteral("储值流水表"),
             {{QStringLiteral("流水号"), Type::Integer, true}, text("会员卡号"), now("收银时间"), text("收银员"),
              text("收银点名称"), text("标志"), money("充值金额"), money("赠送金额"), text("付款方式"),
              money("消费额"), money("误收额"), count("有效次数"), count("是记次卡"), text("说明"), yesNo("已稽核"),
              text("稽核人"), text("稽核时间")}},
            {QStringLiteral("main"), QStringLiteral("身份证字头表"),
             {{QStringLiteral("字头"), Type::Text, false, {}, true}, text("地名")}},
            // The version of the program that wrote the files, one row for
            // the creation and one for each upgrade.
            {QStringLiteral("main"), QStringLiteral("数据版本表"),
             {{QStringLiteral("数据版本"), Type::Integer, true}, text("程序版本"), now("写入时间")}},

            // The counted shift close: one row per close (who, where, which
            // shift, when, the totals) and one row per payment method with
            // what the journal says was taken and what was counted.
            {QStringLiteral("main"), QStringLiteral("交班结算表"),
             {id(), required("操作员"), required("收银点名称"), required("班次开始"), now("结算时间"),
              money("应收合计"), money("实收合计"), text("说明")}},
            {QStringLiteral("main"), QStringLiteral("交班结算明细表"),
             {id(), {QStringLiteral("结算id"), Type::Integer, true}, required("付款方式"), money("应收金额"),
              money("实收金额")}},

            // help.dll: deleted cards.
            {QStringLiteral("help"), QStringLiteral("会员历史表"),
             {id(), text("卡号"), money("金额"), text("开卡人"), text("创建收银点名称"), text("协议名称"),
              money("开卡额"), text("姓名"), text("失效时间"), text("身份证号"), text("性别"), text("住址"),
              text("电话"), text("手机"), text("公司"), text("自编号"), text("生日月份"), text("生日日期"),
              text("说明"), yesNo("订阅短信"), yesNo("是记次卡"), text("验证方式"), text("挂失原因"),
              count("使用次数"), text("挂失时间"), text("挂失操作员"), text("最后一次消费时间"), text("稽核人"),
              text("稽核时间"), yesNo("已稽核"), text("状态"), text("删除人"), text("删除原因"), now("删除时间")}},

            // hfl.dll: return visits.
            {QStringLiteral("hfl"), QStringLiteral("会员回访表"),
             QList<Column>{id()}
                 + texts({"卡号", "姓名", "回访时间", "回访人", "回访内容", "客户态度", "再次联络时间", "操作员",
                          "修改人"})},

            // logod.ocx: operators and their rights, cash points.
            {QStringLiteral("logod"), QStringLiteral("用户表"), user},
            {QStringLiteral("logod"), QStringLiteral("收银点表"),
             {id(), required("收银点名称"), yesNo("能发行各类卡"), yesNo("先预览后打印"), yesNo("能打印交接班报表"),
              yesNo("交接班报表显示具体金额"), text("POS账单尺寸", "'57MM'"), text("POS账单份数", "'1'"),
              text("左边距", "'0'"), text("顶边距", "'0'"), text("读卡器类型"), text("读卡器端口"), text("添加人"),
              text("修改时间"), text("修改人"), yesNo("系统内定")}},

            // lxcs.dll: card types, payment methods, the shift note.
            {QStringLiteral("lxcs"), QStringLiteral("会员类型表"),
             {id(), required("卡名称"), yesNo("是否储值"), yesNo("是记次卡"), text("有效开始时间"),
              text("有效结束时间"), yesNo("能自动储值"), money("自动储值消费额"), money("自动储值返还额"),
              yesNo("需要验证"), text("验证方式"), text("状态", "'正常'"), text("说明"), text("添加人"),
              text("修改人"), text("修改时间")}},
            {QStringLiteral("lxcs"), QStringLiteral("付款方式表"),
             {id(), required("付款方式"), yesNo("参与营业额"), yesNo("是否发送短信"), text("添加人"),
              now("添加时间"), yesNo("系统内定")}},
            {QStringLiteral("lxcs"), QStringLiteral("交班备注表"), {text("交班备注")}},

            // czjl.dll: operation log, problem records.
            {QStringLiteral("czjl"), QStringLiteral("操作日志表"),
             {id(), text("事件类型"), text("事件描述"), text("用户"), text("计算机"), now("操作时间")}},
            {QStringLiteral("czjl"), QStringLiteral("问题记录表"),
             QList<Column>{id()}
                 + texts({"问题发现者", "问题发现时间", "问题主题", "当时处理办法", "处理人", "操作员",
                          "事后处理办法"})},

            // Dll/Mwic_30.dll: the system-parameter row.
            {QStringLiteral("mwic"), QStringLiteral("系统参数表"),
             {text("流水号", "'0'"), text("中文名"), text("英文名"), text("单位地址"), text("单位电话"),
              text("营业时间", "'08:00'"), text("广告语"), yesNo("启用短信"), yesNo("启用来电宝"),
              yesNo("先放号后发卡"), yesNo("打印页脚信息"), text("页脚位置", "'193'"),
              text("前台显示会员数量", "'50'"), yesNo("自动卡号"), text("公司地址"), text("联系电话"),
              text("电子邮件"), text("联系人")}},

            // The customer file.
            {QStringLiteral("customer"), QStringLiteral("客户档案表"),
             QList<Column>{id()}
                 + texts({"客户编号", "客户名称", "性别", "证件类型", "证件号码", "家庭住址", "邮编", "手机",
                          "生日月份", "生日日期", "单位电话", "单位", "电子邮件", "QQ号码", "MSN号码", "客户级别",
                          "信用度", "客户类型", "备注", "兴趣爱好", "会员卡编号", "建档人"})},
            {QStringLiteral("customer"), QStringLiteral("来电记录表"),
             QList<Column>{id()} + texts({"姓名", "电话号码", "来电时间", "接线员"})},
            {QStringLiteral("customer"), QStringLiteral("短信发送信息历史表"),
             QList<Column>{id()} + texts({"卡号", "短信内容"})},
        };
    }();
    return all;
}

Index index(const char *schema, const char *name, const char *table, const char *columns, bool unique = false,
            const char *where = "")
{
    return {QString::fromUtf8(schema), QString::fromUtf8(name), QString::fromUtf8(table), QString::fromUtf8(columns),
            unique, QString::fromUtf8(where)};
}

Index changedIn(int version, Index i)
{
    i.changedIn = version;
    return i;
}

const QList<Index> &indexes()
{
    static const QList<Index> all = {
        index("main", "会员表_卡号", "会员表", "卡号", true),
        index("main", "会员表_自编号", "会员表", "自编号", true, "自编号 is not null and 自编号<>''"),
        index("main", "会员表_创建时间", "会员表", "创建时间"),
        index("main", "会员表_姓名", "会员表", "姓名"),
        index("main", "储值流水表_流水号", "储值流水表", "流水号", true),
        index("main", "储值流水表_会员卡号", "储值流水表", "会员卡号, 流水号"),
        index("main", "储值流水表_收银时间", "储值流水表", "收银时间"),
        // Covers the collection totals of a period per payment method,
        // cashier and bill type, and the shifts (cashier and cash point) that
        // took money: the statements read the index alone. Version 3 added
        // the cash point.
        changedIn(3, index("main", "储值流水表_收款", "储值流水表", "收银时间, 付款方式, 充值金额, 收银员, 标志, 收银点名称")),
        // Covers the per-card sums of the balances owed and the data check:
        // they read this index in card order instead of visiting the
        // journal's pages at random.
        index("main", "储值流水表_余额", "储值流水表",
              "会员卡号, 收银时间, 标志, 是记次卡, 充值金额, 赠送金额, 消费额, 误收额, 有效次数"),
        // A shift closes once: the unique index holds between workstations.
        index("main", "交班结算表_班次", "交班结算表", "操作员, 收银点名称, 班次开始", true),
        index("main", "交班结算表_结算时间", "交班结算表", "结算时间"),
        index("main", "交班结算明细表_方式", "交班结算明细表", "结算id, 付款方式", true),
        index("help", "会员历史表_卡号", "会员历史表", "卡号"),
        index("help", "会员历史表_自编号", "会员历史表", "自编号"),
        index("hfl", "会员回访表_卡号", "会员回访表", "卡号"),
        index("logod", "用户表_用户名", "用户表", "用户名", true),
        index("logod", "收银点表_名称", "收银点表", "收银点名称", true),
        index("lxcs", "会员类型表_卡名称", "会员类型表", "卡名称", true),
        index("lxcs", "付款方式表_名称", "付款方式表", "付款方式", true),
        index("czjl", "操作日志表_操作时间", "操作日志表", "操作时间"),
        index("customer", "客户档案表_编号", "客户档案表", "客户编号", true),
        index("customer", "客户档案表_名称", "客户档案表", "客户名称"),
        index("customer", "客户档案表_手机", "客户档案表", "手机"),
        index("customer", "来电记录表_姓名", "来电记录表", "姓名"),
        index("customer", "短信发送信息历史表_卡号", "短信发送信息历史表", "卡号"),
    };
    return all;
}

// The member columns under their own names, the journal's colliding columns
// as expr1..expr5, and 消费次数 (the member's use count) for the advanced
// query.
const QString viewName = QStringLiteral("会员消费表");
const char *const viewSelect = R"(select
    m.id, m.卡号, m.自编号, m.协议名称, m.姓名, m.性别, m.身份证号, m.住址, m.电话, m.手机,
    m.公司, m.生日月份, m.生日日期, m.说明, m.订阅短信, m.是记次卡, m.验证方式, m.金额,
    m.开卡额, m.充值总额, m.赠送总额, m.消费总额, m.误收总额, m.有效次数, m.使用次数,
    m.失效时间, m.开卡人, m.创建收银点名称, m.创建时间, m.最后一次消费时间, m.状态,
    m.挂失原因, m.挂失时间, m.挂失操作员, m.已稽核, m.稽核人, m.稽核时间,
    j.流水号, j.会员卡号, j.收银时间, j.收银员, j.收银点名称, j.标志, j.充值金额, j.赠送金额,
    j.付款方式, j.消费额, j.误收额,
    j.说明 as expr1, j.有效次数 as expr2, j.已稽核 as expr3, j.稽核人 as expr4,
    j.稽核时间 as expr5, m.使用次数 as 消费次数
  from 会员表 m join 储值流水表 j on m.卡号 = j.会员卡号)";

QString defaultSql(const Dialect &d, const Column &c)
{
    return c.defaultSql == nowMark ? d.nowDefault() : c.defaultSql;
}

QString columnSql(const Dialect &d, const Column &c)
{
    if (c.type == Type::Id)
        return c.name + u' ' + d.idColumn();
    QString sql = c.name + u' ';
    switch (c.type) {
    case Type::Integer:
        sql += d.integerType();
        break;
    case Type::Money:
        sql += d.moneyType();
        break;
    default:
        sql += d.textType();
        break;
    }
    if (c.primaryKey)
        sql += QStringLiteral(" PRIMARY KEY");
    if (c.notNull)
        sql += QStringLiteral(" NOT NULL");
    if (!c.defaultSql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + defaultSql(d, c);
    return sql;
}

QString tableSql(const Dialect &d, const Table &t, const QString &name)
{
    QStringList cols;
    for (const Column &c : t.columns)
        cols << columnSql(d, c);
    return QStringLiteral("create table %1.%2 (%3)").arg(t.schema, name, cols.join(QStringLiteral(", ")));
}

QString indexSql(const Dialect &d, const Index &i)
{
    return d.createIndex(i.schema, i.name, i.table, i.columns, i.unique, i.where);
}

QString viewSql()
{
    return QStringLiteral("create view main.%1 as %2").arg(viewName, QString::fromUtf8(viewSelect));
}

void recordVersion(Store &store)
{
    Query(store, QStringLiteral("insert into 数据版本表 (数据版本,程序版本) values(:bb,:cxbb)"))
        .bind(QStringLiteral(":bb"), schemaVersion)
        .bind(QStringLiteral(":cxbb"), programVersion())
        .exec();
}

// One change an upgrade makes.
struct Step {
    QString description;
    std::function<void()> run;
};

} // namespace

int recordedSchemaVersion(Store &store)
{
    const Dialect &d = store.dialect();
    if (!d.tableExists(store, QStringLiteral("main"), QStringLiteral("数据版本表")))
        return 1;  // written before the files carried their version
    Query q(store, QStringLiteral("select max(数据版本) as bb from 数据版本表"));
    q.exec();
    return q.empty() || q.value(0).isNull() ? 1 : q.value(0).toInt();
}

void createSchema(Store &store)
{
    const Dialect &d = store.dialect();
    for (const DataFile &f : dataFiles())
        if (const QString sql = d.createSchema(QString::fromUtf8(f.schema)); !sql.isEmpty())
            Query(store, sql).exec();
    for (const Table &t : tables())
        Query(store, tableSql(d, t, t.name)).exec();
    for (const Index &i : indexes())
        Query(store, indexSql(d, i)).exec();
    Query(store, viewSql()).exec();
    recordVersion(store);
}

QStringList addMissingIndexes(Store &store)
{
    const Dialect &d = store.dialect();
    QStringList failed;
    for (const Index &i : indexes()) {
        if (d.indexExists(store, i.schema, i.name))
            continue;
        // An index the data do not allow (two customers with one number) is
        // left out: the screens still check before they write.
        try {
            Query(store, indexSql(d, i)).exec();
        } catch (const DbError &e) {
            failed << i.name + QStringLiteral("：") + e.message();
        }
    }
    return failed;
}

namespace {

void refuseLater(Store &store, int found)
{
    if (found <= schemaVersion)
        return;
    Query q(store, QStringLiteral("select 程序版本 from 数据版本表 order by 数据版本 desc limit 1"));
    const QString writer = q.exec().empty() ? QString() : q.text(QStringLiteral("程序版本"));
    throw DbError(QStringLiteral("数据文件由较新的程序%1写入（数据版本 %2），本程序（程序版本 %3）只能打开数据版本 %4 "
                                 "及以前的数据文件。请安装新版本的程序后再打开。")
                      .arg(writer.isEmpty() ? QString() : QStringLiteral("（程序版本 %1）").arg(writer))
                      .arg(found)
                      .arg(programVersion())
                      .arg(schemaVersion));
}

} // namespace

void upgradeSchema(Store &store, const std::function<bool(int, int, const QString &)> &progress)
{
    int found = recordedSchemaVersion(store);
    refuseLater(store, found);
    if (found == schemaVersion)
        return;

    const Dialect &d = store.dialect();
    Transaction tx(store);
    // Another workstation may have upgraded the files while this one waited
    // for the lock.
    found = recordedSchemaVersion(store);
    refuseLater(store, found);
    if (found == schemaVersion)
        return;
    QList<Step> steps;
    QStringList added;
    QStringList newRights;  // right columns the operator table lacked
    // The view goes first and comes back last: a table it reads may be
    // rebuilt on the way.
    if (d.tableExists(store, QStringLiteral("main"), viewName))
        steps.append({QStringLiteral("视图 %1").arg(viewName),
                      [&store] { Query(store, QStringLiteral("drop view main.%1").arg(viewName)).exec(); }});
    for (const Table &t : tables()) {
        if (!d.tableExists(store, t.schema, t.name)) {
            added << QStringLiteral("表 %1").arg(t.name);
            steps.append({QStringLiteral("表 %1").arg(t.name),
                          [&store, &d, &t] { Query(store, tableSql(d, t, t.name)).exec(); }});
            continue;
        }
        QList<Column> missing;
        for (const Column &c : t.columns)
            if (!d.columnExists(store, t.schema, t.name, c.name))
                missing << c;
        if (missing.isEmpty())
            continue;
        for (const Column &c : missing) {
            added << QStringLiteral("字段 %1.%2").arg(t.name, c.name);
            if (t.name == QStringLiteral("用户表") && (rightColumns() + extraRightColumns()).contains(c.name))
                newRights << c.name;
        }
        // Columns missing at the end are added where they stand, if the
        // engine can; otherwise the table is written anew, so its columns
        // keep their order ("select *" lists them in it).
        bool inPlace = true;
        for (qsizetype k = 0; inPlace && k < missing.size(); ++k)
            inPlace = missing.at(k).name == t.columns.at(t.columns.size() - missing.size() + k).name
                && d.addsColumnInPlace(defaultSql(d, missing.at(k)), missing.at(k).notNull);
        if (inPlace) {
            for (const Column &c : missing)
                steps.append({QStringLiteral("字段 %1.%2").arg(t.name, c.name), [&store, &d, &t, c] {
                                  Query(store, QStringLiteral("alter table %1.%2 add column %3")
                                                   .arg(t.schema, t.name, columnSql(d, c)))
                                      .exec();
                              }});
            continue;
        }
        // The table is written anew with its rows.
        steps.append({QStringLiteral("表 %1").arg(t.name), [&store, &d, &t, missing] {
                          QStringList kept;
                          for (const Column &c : t.columns)
                              if (std::none_of(missing.begin(), missing.end(),
                                               [&c](const Column &m) { return m.name == c.name; }))
                                  kept << c.name;
                          const QString temp = t.name + QStringLiteral("_升级");
                          Query(store, tableSql(d, t, temp)).exec();
                          Query(store, QStringLiteral("insert into %1.%2 (%3) select %3 from %1.%4")
                                           .arg(t.schema, temp, kept.join(u','), t.name))
                              .exec();
                          Query(store, QStringLiteral("drop table %1.%2").arg(t.schema, t.name)).exec();
                          Query(store, QStringLiteral("alter table %1.%2 rename to %3").arg(t.schema, temp, t.name))
                              .exec();
                      }});
    }
    QStringList failed;
    for (const Index &i : indexes())
        steps.append({QStringLiteral("索引 %1").arg(i.name), [&store, &d, &i, &added, &failed, found] {
                          if (d.indexExists(store, i.schema, i.name)) {
                              if (found >= i.changedIn)
                                  return;
                              // The earlier version's columns: built anew.
                              Query(store, QStringLiteral("drop index %1.%2").arg(i.schema, i.name)).exec();
                          }
                          // An index the data do not allow (two customers with
                          // one number) is left out: the screens still check
                          // before they write.
                          try {
                              // A refused index must not end the upgrade's
                              // transaction on a server.
                              Savepoint part(store);
                              Query(store, indexSql(d, i)).exec();
                              part.release();
                              added << QStringLiteral("索引 %1").arg(i.name);
                          } catch (const DbError &e) {
                              failed << i.name + QStringLiteral("：") + e.message();
                          }
                      }});
    steps.append({QStringLiteral("视图 %1").arg(viewName), [&store] { Query(store, viewSql()).exec(); }});
    // The built-in operators hold every right, the new ones too.
    if (!newRights.isEmpty())
        steps.append({QStringLiteral("权限"), [&store, &newRights] {
                          for (const QString &r : std::as_const(newRights))
                              Query(store, QStringLiteral("update 用户表 set %1=-1 where 系统内定<>0").arg(r)).exec();
                      }});

    for (int n = 0; n < steps.size(); ++n) {
        if (progress && !progress(n, int(steps.size()), steps.at(n).description))
            throw DbError(QStringLiteral("数据文件升级已取消，数据文件没有改动。"));
        steps.at(n).run();
    }
    if (progress)
        progress(int(steps.size()), int(steps.size()), QString());
    recordVersion(store);
    QString line = QStringLiteral("数据文件由数据版本 %1 升级到 %2（程序版本 %3）").arg(found).arg(schemaVersion).arg(programVersion());
    if (!added.isEmpty())
        line += QStringLiteral("，添加了") + added.join(QStringLiteral("、"));
    if (!failed.isEmpty())
        line += QStringLiteral("；未能建立索引 ") + failed.join(QStringLiteral("、"));
    writeLog(store, eventRoutine, line, store.operatorName().isEmpty() ? QStringLiteral("系统") : store.operatorName(),
             QSysInfo::machineHostName());
    tx.commit();
    for (const QString &f : std::as_const(failed))
        qWarning("索引未能建立：%s", qPrintable(f));
}

} // namespace store
