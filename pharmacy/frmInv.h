#pragma once

#include "SaleScreen.h"

namespace vireo {

// "Invoice Section": a sale invoice to a registered patient.
class frmInv : public SaleScreen
{
    Q_OBJECT

public:
    explicit frmInv(QWidget *parent = nullptr);
};

} // namespace vireo
