#pragma once

#include "usercontrol.h"

// The gradient push button. (Skeleton; being filled in.)
class QuavButton_c : public tk::UserControl
{
    Q_OBJECT
public:
    explicit QuavButton_c(QWidget *parent = nullptr);
    ~QuavButton_c() override;
};
