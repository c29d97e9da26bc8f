#include "QuavButton_c.h"

QuavButton_c::QuavButton_c(QWidget *parent) : tk::UserControl(parent) {}
QuavButton_c::~QuavButton_c() = default;
