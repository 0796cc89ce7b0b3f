#pragma once

#include "PurchaseScreen.h"

namespace vireo {

// "Purchase Return": packs sent back to a supplier.
class frmPurchRet : public PurchaseScreen
{
    Q_OBJECT

public:
    explicit frmPurchRet(QWidget *parent = nullptr);
};

} // namespace vireo
