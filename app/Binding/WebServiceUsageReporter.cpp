/*
 * Turns the window's version check into a web service call and hands the answer back as text.
 */
#include "WebServiceUsageReporter.h"

#include "APIService/TarrowinAPIManager.h"

void WebServiceUsageReporter::versionCheck(const main_window::VersionCheckRequest& request,
                                           std::function<void(std::string answer)> completion) {
  // The fields are filled by position, so their order must match VersionCheck's declaration.
  TarrowinAPIRouter::VersionCheck payload{request.action,    request.length,   request.version,  request.fwVersion,
                                          request.companyNo, request.os,       request.vendorID, request.productID};
  api_.apiCall(TarrowinAPIRouter::versionCheck(std::move(payload)),
               std::function<void(const CheckModel&)>([completion = std::move(completion)](const CheckModel& answer) {
                 // The caller may pass an empty completion; calling it would throw.
                 if (completion) completion(answer.description());
               }));
}
