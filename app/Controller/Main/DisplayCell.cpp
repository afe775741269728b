/*
 * Builds an empty cell; displayButton stays null until the grid sets it.
 */
#include "Controller/Main/DisplayCell.h"

#include "Controller/ControlBoard/CustomButton.h"

DisplayCell::DisplayCell(QWidget* parent) : QWidget(parent) {}
