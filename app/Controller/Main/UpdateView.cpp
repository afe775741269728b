/*
 * Builds the notice's widgets once and afterwards changes only their state. A click goes to the
 * controller, which updates its fields and calls viewChanged; that runs apply(), which copies the
 * controller's state back into the widgets. The view therefore makes no decisions about what to
 * show, and apply() can run any number of times.
 */
#include "Controller/Main/UpdateView.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/Main/UpdateController.h"
#include "Manager/LanguageManager.h"

namespace {

// The link colour of the notice ("216Color").
constexpr const char* kLinkColor = "#216fd8";

QString Text(const LanguageManager& languages, const char* key) {
  return QString::fromStdString(languages.localizedString(key));
}

// The remember box's faces: empty, or a tick on the link colour.
QPixmap BoxFace(bool ticked) {
  QPixmap face(16, 16);
  // A new pixmap's content is undefined until filled, so even the empty face needs this.
  face.fill(Qt::transparent);
  if (!ticked) return face;
  QPainter painter(&face);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(kLinkColor));
  // The half-pixel inset, from 0.5 to 15.5, keeps the smoothed edge inside the 16-pixel face.
  painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12, 5)}));
  return face;
}

}  // namespace

UpdateView::UpdateView(UpdateController& controller, const LanguageManager& languages, Scheduler& scheduler,
                       QWidget* parent)
    : QWidget(parent), controller_(controller), languages_(languages) {
  // Passing this installs the layout on the view. The widgets are children of the view or of its
  // containers, so Qt deletes them with it.
  auto* column = new QVBoxLayout(this);
  descLabel = new QLabel(this);
  descLabel->setWordWrap(true);
  column->addWidget(descLabel);

  goDownloadPageButton = new QPushButton(Text(languages, "update_page_name"), this);
  goDownloadPageButton->setFlat(true);
  QFont linkFont = goDownloadPageButton->font();
  linkFont.setPixelSize(13);
  linkFont.setUnderline(true);
  goDownloadPageButton->setFont(linkFont);
  goDownloadPageButton->setStyleSheet(QString("color: %1; border: none; text-align: left;").arg(kLinkColor));
  goDownloadPageButton->setCursor(Qt::PointingHandCursor);
  column->addWidget(goDownloadPageButton);

  // The box and its label share one container, so apply() shows or hides both with a single call.
  // Its zero margins keep the row in line with the rest of the column.
  rememberStackView = new QWidget(this);
  auto* rememberRow = new QHBoxLayout(rememberStackView);
  rememberRow->setContentsMargins(0, 0, 0, 0);
  rememberButton = new CustomButton(QRect(0, 0, 16, 16), scheduler, rememberStackView);
  rememberButton->setObjectName(QStringLiteral("rememberButton"));
  rememberButton->setCheckable(true);
  rememberButton->setFixedSize(16, 16);
  rememberButton->setCornerRadius(3);
  rememberButton->setBorderWidth(1);
  rememberButton->setBorderColor(QColor(0x8a, 0x8f, 0x99));
  rememberButton->setActiveBorderColor(QColor(kLinkColor));
  rememberButton->setUnselectedImage(BoxFace(false));
  rememberButton->setSelectedImage(BoxFace(true));
  rememberButton->updateSelectedAppearance(false);
  rememberLabel = new QLabel(Text(languages, "update_no_ask_name"), rememberStackView);
  rememberRow->addWidget(rememberButton);
  rememberRow->addWidget(rememberLabel);
  rememberRow->addStretch();
  column->addWidget(rememberStackView);

  buttonRow_ = new QHBoxLayout();
  // The stretch takes the spare width, which pushes whichever buttons are visible to the end of
  // the row.
  buttonRow_->addStretch();
  cancelButton = new QPushButton(Text(languages, "button_cancel_name"), this);
  updateButton = new QPushButton(Text(languages, "button_update_name"), this);
  okButton = new QPushButton(Text(languages, "button_ok_name"), this);
  buttonRow_->addWidget(cancelButton);
  buttonRow_->addWidget(updateButton);
  buttonRow_->addWidget(okButton);
  column->addLayout(buttonRow_);

  // Giving this as the context object drops the connections when the view is destroyed.
  connect(rememberButton, &QPushButton::clicked, this, [this] { controller_.onClickRemember(); });
  connect(goDownloadPageButton, &QPushButton::clicked, this, [this] { controller_.onClickGoDownloadPage(); });
  connect(okButton, &QPushButton::clicked, this, [this] { controller_.onClickOK(); });
  connect(updateButton, &QPushButton::clicked, this, [this] { controller_.onClickUpdate(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { controller_.onClickCancel(); });

  // Hooked up once all widgets exist, since apply() uses them without null tests. The direct call
  // after it picks up whatever the controller already holds, because changes made earlier were not
  // reported to this view.
  controller_.viewChanged = [this] { apply(); };
  apply();
}

// The hook captures a bare this; left in place, the controller's next change would call into a
// destroyed view.
UpdateView::~UpdateView() { controller_.viewChanged = nullptr; }

void UpdateView::apply() {
  const UpdateModeLayout& layout = controller_.layout();
  // Written with this-> because the local variable layout hides the QWidget method of the same
  // name.
  if (auto* column = qobject_cast<QVBoxLayout*>(this->layout())) {
    QMargins margins = column->contentsMargins();
    // Only the bottom margin comes from the mode; the other three keep their present values.
    margins.setBottom(layout.buttonRowBottom);
    column->setContentsMargins(margins);
  }
  goDownloadPageButton->setVisible(layout.downloadLinkShown);
  rememberStackView->setVisible(layout.rememberShown);
  cancelButton->setVisible(layout.cancelAndUpdateShown);
  updateButton->setVisible(layout.cancelAndUpdateShown);
  okButton->setVisible(layout.okShown);
  // For auto_ the priorities are 250 against 750, giving 132; for manual and allLastVersion they
  // are 750 against 250, giving 128.
  setFixedHeight(layout.manualHeightPriority > layout.autoHeightPriority ? kManualModeHeight : kAutoModeHeight);

  const std::string& key = controller_.descriptionKey();
  // An empty key leaves the label as it is, so a change of layout alone does not erase the text.
  if (!key.empty()) descLabel->setText(Text(languages_, key.c_str()));
  // The selected look: a clear background, the state on, the active border and the ticked face.
  const bool selected = controller_.rememberSelected();
  // apply() runs for every kind of change, so this test avoids marking the button again when its
  // state already matches.
  if (rememberButton->isSelected != selected) {
    rememberButton->markSelected(selected);
  }
}
