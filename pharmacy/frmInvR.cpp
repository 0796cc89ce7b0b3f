/*
 * Sets up the shared sale screen for returns, with its own title.
 */
#include "frmInvR.h"

namespace vireo {

frmInvR::frmInvR(QWidget *parent)
    : SaleScreen(pharmacy::SaleKind::Return, parent)
{
    setObjectName(QStringLiteral("frmInvR"));
    setWindowTitle(tr("Invoice Return"));
}

} // namespace vireo
