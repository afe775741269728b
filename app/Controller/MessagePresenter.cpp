/*
 * Shows errors in a warning box that blocks until dismissed.
 */
#include "Controller/MessagePresenter.h"

#include <QMessageBox>

void QtMessagePresenter::showError(const QString& title, const QString& detail) {
  QMessageBox::warning(parent_, title, detail);
}
