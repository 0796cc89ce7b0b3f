#pragma once

#include "TestCatalogue.h"
#include "report/ReportLayout.h"

#include <QImage>

// What a layout kind looks like on paper: the kind's own report printed for a made-up patient
// with made-up tests of that kind, so that whoever defines a test sees what the choice means.
namespace vireo {

class LayoutSample
{
public:
    // The report a test of this kind is printed on, with sample rows and header values.
    static report::ReportLayout report(TestKind kind);
    // Its first page as a picture `width` pixels wide, on white.
    static QImage picture(TestKind kind, int width);
};

} // namespace vireo
