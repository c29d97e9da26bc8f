#pragma once
#include <QWidget>
class Form1 : public QWidget { };
