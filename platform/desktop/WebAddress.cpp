#include "desktop/WebAddress.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

QUrl Parse(std::string_view address) {
  return QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
}

}  // namespace

bool IsOpenableWebAddress(std::string_view address) {
  QUrl url = Parse(address);
  if (!url.isValid() || url.isRelative()) return false;
  const QString scheme = url.scheme().toLower();
  return (scheme == "https" || scheme == "http") && !url.host().isEmpty();
}

std::string WithCustomerParameter(std::string_view address, std::string_view customerId) {
  if (customerId.empty()) return std::string(address);
  QUrl url = Parse(address);
  if (!url.isValid()) return std::string(address);
  QUrlQuery query(url);
  // Encode the id fully so that "&", "=", "#" or "+" in it cannot add or end query items.
  QString encoded = QString::fromLatin1(
      QUrl::toPercentEncoding(QString::fromUtf8(customerId.data(), static_cast<qsizetype>(customerId.size()))));
  query.addQueryItem("customer", encoded);
  url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url.toString(QUrl::FullyEncoded).toStdString();
}
