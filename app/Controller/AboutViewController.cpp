/*
 * Builds and paints the About window. The constructor lays out empty labels and the link button,
 * and viewDidLoad() fills in the texts, so it has to run before the window has anything to say.
 * Showing the window centres it, and a click on the link goes through the Desktop dependency.
 */
#include "Controller/AboutViewController.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "Controller/ControlBoard/ResourceTable.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/Main/WindowGeometry.h"
#include "desktop/Desktop.h"

QString AboutViewController::versionText(const QString& versionWord, const QString& version, bool staging) {
  // With "Version", "1.2" and staging set this gives "Version 1.2 Staging"; the suffix carries its
  // own leading space.
  return versionWord + ' ' + version + (staging ? QStringLiteral(" Staging") : QString());
}

AboutViewController::AboutViewController(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)) {
  setObjectName(QStringLiteral("AboutViewController"));
  setFixedSize(360, 240);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 32, 24, 24);
  column->setSpacing(10);
  productLabel = new QLabel(this);
  versionLabel = new QLabel(this);
  rightLabel = new QLabel(this);
  websiteButton = new QPushButton(QStringLiteral("www.tarrowin.com"), this);
  websiteButton->setFlat(true);
  websiteButton->setCursor(Qt::PointingHandCursor);
  QFont title = productLabel->font();
  title.setPointSize(20);
  title.setBold(true);
  productLabel->setFont(title);
  rightLabel->setWordWrap(true);
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (QWidget* label : {static_cast<QWidget*>(productLabel), static_cast<QWidget*>(versionLabel),
                         static_cast<QWidget*>(rightLabel)}) {
    label->setStyleSheet(QStringLiteral("color: white;"));
    static_cast<QLabel*>(label)->setAlignment(Qt::AlignCenter);
  }
  websiteButton->setStyleSheet(QStringLiteral("color: #5fb4ff; border: none;"));
  column->addWidget(productLabel);
  column->addWidget(versionLabel);
  column->addStretch();
  column->addWidget(rightLabel);
  column->addWidget(websiteButton, 0, Qt::AlignHCenter);
  connect(websiteButton, &QPushButton::clicked, this, [this] { onClickWebsite(); });
}

void AboutViewController::viewDidLoad() {
  auto text = [this](std::string_view key) {
    return QString::fromStdString(d_.localizedString ? d_.localizedString(key) : std::string(key));
  };
  productLabel->setText(text("ap_display_name"));
  if (!d_.version.empty()) {
    versionLabel->setText(versionText(text("version_text"), QString::fromStdString(d_.version), d_.isStaging));
  }
  rightLabel->setText(text("copyright_text"));
  update();
}

void AboutViewController::onClickWebsite() {
  // The line is logged after openWebAddress() reports success; a failed opening leaves no trace
  // here.
  if (d_.desktop.openWebAddress(kWebsite) && d_.info) d_.info("default browser was successfully opened");
}

void AboutViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Embedded in another widget, the view keeps the place its parent gave it.
  if (!isWindow()) return;
  // frameGeometry() includes the title bar, as does the position move() takes for a window, so the
  // two agree. With no screen frame known, the window stays where it is.
  if (auto screen = d_.screen.frame()) move(WindowGeometry::centred(frameGeometry(), *screen).topLeft());
}

void AboutViewController::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, Qt::black);
  gradient.setColorAt(1, ResourceTable::color(QStringLiteral("54Color"), QColor(54, 54, 54)));
  painter.fillRect(rect(), gradient);
}
