/*
 * Shows every journal row of one member, chosen by own number, with the counts and amounts summed
 * in the footer. load() sets the two header labels and the own number that the export's file name
 * uses. It then gives the grid the paged statement from browser::fundRecordStatement, or empties
 * the grid when the own number is empty. Print previews the grid under a fixed title, and export
 * writes it to a file named after the member.
 */
#include "browser/tfhyzj.h"
#include "browser/browserops.h"
#include "listparts.h"

#include "kit/datagrid.h"
#include "kit/export.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/printing.h"
#include "store/store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace backdesk {

TFhyzj::TFhyzj(Context &context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint), m_context(context)
{
    setObjectName(QStringLiteral("TFhyzj"));
    setWindowTitle(QStringLiteral("会员资金记录"));

    m_ownNumber = new QLabel(QStringLiteral("会员卡自编号—"));
    m_name = new QLabel(QStringLiteral("姓名—"));
    m_print = new QPushButton(QStringLiteral("打印"));
    m_export = new QPushButton(QStringLiteral("输出到EXECL"));
    m_return = new QPushButton(QStringLiteral("返回"));
    auto *header = new QHBoxLayout;
    header->addWidget(m_ownNumber);
    header->addSpacing(32);
    header->addWidget(m_name);
    header->addStretch();
    header->addWidget(closePicture(m_return));

    m_grid = new kit::DataGrid;
    const kit::Footer sum = kit::footer::sum();
    // Captions differ from the stored names here: 卡类型 shows 协议名称, 次数 shows Expr2 and 储值金额 shows
    // 充值金额. Unlike the browser's lists, none of these columns is given kit::Sortable.
    m_grid->setColumns({
        {QStringLiteral("卡类型"), QStringLiteral("协议名称"), kit::footer::text(QStringLiteral("合计"))},
        {QStringLiteral("流水号"), QStringLiteral("流水号"), kit::footer::count()},
        {QStringLiteral("次数"), QStringLiteral("Expr2"), sum},
        {QStringLiteral("储值金额"), QStringLiteral("充值金额"), sum},
        {QStringLiteral("消费金额"), QStringLiteral("消费额"), sum},
        {QStringLiteral("赠送金额"), QStringLiteral("赠送金额"), sum},
        {QStringLiteral("误收金额"), QStringLiteral("误收额"), sum},
        {QStringLiteral("付款方式"), QStringLiteral("付款方式")},
        {QStringLiteral("收银点"), QStringLiteral("收银点名称")},
        {QStringLiteral("收银员"), QStringLiteral("收银员")},
        {QStringLiteral("收银时间"), QStringLiteral("收银时间")},
    });


    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(new QLabel(
        QStringLiteral("此处显示的是该会员卡的详细资金记录，如客户有疑问，可以在这里打印详细清单。")));
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttonRow({m_print, m_export, m_return}));
    resize(960, 560);

    connect(m_return, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_print, &QPushButton::clicked, this, [this] {
        kit::guard(this, [this] { kit::previewGrid(this, *m_grid, QStringLiteral("会员资金记录表")); });
    });
    connect(m_export, &QPushButton::clicked, this, [this] {
        kit::guard(this, [this] {
            // m_id is the own number given to the last load(), so the file name follows whichever
            // member is shown.
            kit::exportGrid(this, *m_grid, QStringLiteral("会员") + m_id + QStringLiteral("的详细资金记录"));
        });
    });
    auto *keys = new kit::KeyRouter(this);
    keys->bindEscape(m_return);
    keys->bindClose(m_return);
}

void TFhyzj::load(const QString &ownNumber, const QString &name)
{
    // m_id is set before the empty check. After a load with no own number, the export name
    // therefore has no number in it.
    m_id = ownNumber;
    m_ownNumber->setText(QStringLiteral("会员卡自编号—") + ownNumber);
    m_name->setText(QStringLiteral("姓名—") + name);
    // With an empty own number the grid is cleared instead of paging 自编号=:id with an empty value,
    // which would list every row whose own number is empty.
    if (ownNumber.isEmpty()) {
        m_grid->clear();
        return;
    }
    // A busy card has thousands of rows: they are read as they are shown.
    const PagedStatement st = browser::fundRecordStatement(ownNumber);
    // The statement carries 流水号 as its key column for paging, and its rows are ordered by id and
    // then serial.
    m_grid->setStatement(m_context.session.store, {st.sql, st.binds, st.key});
}

} // namespace backdesk
