#pragma once

#include "SaleScreen.h"

namespace vireo {

// "Invoice Return": medicines a patient brings back.
class frmInvR : public SaleScreen
{
    Q_OBJECT

public:
    explicit frmInvR(QWidget *parent = nullptr);
};

} // namespace vireo
