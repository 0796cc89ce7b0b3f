/*
 * Sets up the shared purchase screen for returns to suppliers, with its own title.
 */
#include "frmPurchRet.h"

namespace vireo {

frmPurchRet::frmPurchRet(QWidget *parent)
    : PurchaseScreen(pharmacy::CardKind::Return, parent)
{
    setObjectName(QStringLiteral("frmPurchRet"));
    setWindowTitle(tr("Purchase Return"));
}

} // namespace vireo
