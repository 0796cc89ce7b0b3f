#pragma once

#include "PurchaseScreen.h"

namespace vireo {

// "Purchase Section": a purchase card from a supplier.
class frmPurch : public PurchaseScreen
{
    Q_OBJECT

public:
    explicit frmPurch(QWidget *parent = nullptr);
};

} // namespace vireo
