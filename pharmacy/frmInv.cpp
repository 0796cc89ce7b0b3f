/*
 * Sets up the shared sale screen for sales, with its own title.
 */
#include "frmInv.h"

namespace vireo {

frmInv::frmInv(QWidget *parent)
    : SaleScreen(pharmacy::SaleKind::Sale, parent)
{
    setObjectName(QStringLiteral("frmInv"));
    setWindowTitle(tr("Invoice Section"));
}

} // namespace vireo
