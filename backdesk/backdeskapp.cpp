#include "backdeskapp.h"

#include "tfmain.h"

#include "signin/tflogin.h"

#include "store/store.h"

#include <QLineEdit>
#include <QPushButton>

namespace backdesk {

BackDesk::BackDesk(store::Store &store, QObject *parent)
    : QObject(parent), m_login(std::make_unique<signin::TFlogin>(store)), m_main(std::make_unique<TFmain>(store))
{
    connect(m_login.get(), &signin::TFlogin::signedIn, this,
            [this](const signin::Operator &op, const QString &) { m_main->signIn(op); });
    connect(m_login.get(), &signin::TFlogin::endProgram, this, &BackDesk::quitRequested);
    connect(m_main.get(), &TFmain::changeOperatorRequested, this, &BackDesk::changeOperator);
    connect(m_main.get(), &TFmain::quitRequested, this, &BackDesk::quitRequested);
}

BackDesk::~BackDesk() = default;

void BackDesk::start()
{
    m_login->show();
    m_login->raise();
    m_login->activateWindow();
}

// The sign-in comes up again over the main screen. Success there replaces
// the operator; a failed attempt leaves the previous one, with his rights,
// in force.
void BackDesk::changeOperator()
{
    if (m_login->isVisible())
        return;
    start();
}

} // namespace backdesk
