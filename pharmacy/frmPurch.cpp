/*
 * Sets up the shared purchase screen for purchases, with its own title.
 */
#include "frmPurch.h"

namespace vireo {

frmPurch::frmPurch(QWidget *parent)
    : PurchaseScreen(pharmacy::CardKind::Purchase, parent)
{
    setObjectName(QStringLiteral("frmPurch"));
    setWindowTitle(tr("Purchase Section"));
}

} // namespace vireo
