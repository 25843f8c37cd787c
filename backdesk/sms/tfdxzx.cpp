/*
 * Builds the SMS center dialog: a list of message boxes, a customer grid with a footer, a button
 * row and a context menu. The buttons are kept in m_buttons, keyed by their exact captions.
 * Keyboard bindings look buttons up by those same captions, so a caption must match in both
 * places. In this constructor only 退出 is given a handler, through its click, Escape and the close
 * binding. Showing the dialog selects the first box unless one is already chosen.
 */
#include "tfdxzx.h"

#include "kit/datagrid.h"
#include "kit/keys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace backdesk {

TFdxzx::TFdxzx(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFdxzx"));
    setWindowTitle(QStringLiteral("短息中心"));
    // Unlike the settings screens, this one is resized rather than given a fixed size.
    resize(1000, 640);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(QStringLiteral("短信中心"), this);
    QFont f = header->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    header->setFont(f);
    layout->addWidget(header);
    layout->addWidget(new QLabel(QStringLiteral("在这里对会员短信进行管理，为加快系统速度，请及时删除不用的短信。"), this));
    layout->addWidget(new QLabel(QStringLiteral("系统支持鼠标右键功能，可以通过右键批量删除短息。"), this));

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("请选择类型(F1)"), this));
    m_boxes = new QListWidget(this);
    m_boxes->setObjectName(QStringLiteral("请选择类型(F1)"));
    m_boxes->addItems({QStringLiteral("所有"), QStringLiteral("发件箱"), QStringLiteral("收件箱"), QStringLiteral("草稿箱"),
                       QStringLiteral("已发送短息"), QStringLiteral("发送失败短信")});
    m_boxes->setMaximumWidth(160);
    left->addWidget(m_boxes, 1);
    middle->addLayout(left);

    m_grid = new kit::DataGrid(this);
    m_grid->setColumns({
        {QStringLiteral("客户名称"), QStringLiteral("客户名称"), kit::footer::text(QStringLiteral("合计："))},
        {QStringLiteral("性别"), QStringLiteral("性别"), kit::footer::count()},
        {QStringLiteral("客户手机"), QStringLiteral("手机")},
        {QStringLiteral("客户电话"), QStringLiteral("单位电话")},
        {QStringLiteral("证件号码"), QStringLiteral("证件号码")},
        {QStringLiteral("生日月份"), QStringLiteral("生日月份")},
        {QStringLiteral("客户级别"), QStringLiteral("客户级别")},
        {QStringLiteral("客户类型"), QStringLiteral("客户类型")},
        {QStringLiteral("会员卡号"), QStringLiteral("会员卡编号")},
        {QStringLiteral("家庭住址"), QStringLiteral("家庭住址")},
    });
    middle->addWidget(m_grid, 1);
    layout->addLayout(middle, 1);

    auto *buttons = new QHBoxLayout;
    // The caption is both the map key and the object name. 退出 has a trailing space, which the
    // lookup below must repeat exactly, or value() returns null.
    for (const char *caption : {"高级查询(F2)", "新建短信(F3)", "回复(F4)", "发送选定短信(F5)", "全部发送(F6)", "删除",
                                "输出到ECEXL", "退出 "}) {
        const QString text = QString::fromUtf8(caption);
        auto *b = new QPushButton(text, this);
        b->setObjectName(text);
        m_buttons.insert(text, b);
        buttons->addWidget(b);
    }
    // The stretch is inserted at position 0 after the loop, so the buttons sit at the right.
    buttons->insertStretch(0);
    layout->addLayout(buttons);
    QPushButton *quit = m_buttons.value(QStringLiteral("退出 "));
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    // The list's menu, like the customer list's; no entry has an action yet.
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("新增客户(&T)"));
    menu->addAction(QStringLiteral("修改客户(&U)"));
    menu->addAction(QStringLiteral("删除客户(&V)"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("输出到EXECL(&E)"));
    menu->addAction(QStringLiteral("给该客户发信息(&Z)"));
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(m_grid->view()->viewport()->mapToGlobal(at)); });

    auto *keys = new kit::KeyRouter(this);
    // F1 moves focus to the box list, matching the (F1) in its caption.
    keys->bindKey(Qt::Key_F1, [this] { m_boxes->setFocus(Qt::ShortcutFocusReason); });
    // Each key is matched to a button through its caption; a caption missing from m_buttons would
    // bind a null button.
    const QList<QPair<int, const char *>> fkeys{{Qt::Key_F2, "高级查询(F2)"}, {Qt::Key_F3, "新建短信(F3)"},
                                                {Qt::Key_F4, "回复(F4)"},     {Qt::Key_F5, "发送选定短信(F5)"},
                                                {Qt::Key_F6, "全部发送(F6)"}};
    for (const auto &[key, caption] : fkeys)
        keys->bindKey(key, m_buttons.value(QString::fromUtf8(caption)));
    keys->bindEscape(quit);
    // Both Escape and closing the window go through 退出, which rejects the dialog.
    keys->bindClose(quit);
}

void TFdxzx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show selects a box; later shows keep whichever box was chosen.
    if (!m_boxes->currentItem())
        m_boxes->setCurrentRow(0);  // starts at 所有
}

} // namespace backdesk
