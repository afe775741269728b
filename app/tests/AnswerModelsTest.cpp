/*
 * Checks how parsed JSON answers become CheckModel, CompanyModel and MessageModel values and, for
 * the first two, turn back into JSON. decode returns a result that tests false on failure and puts
 * the reason in the string passed to it. The helpers build a valid answer afresh on each call, so
 * a test can extend or spoil its own copy. Error texts are compared whole, so their wording
 * counts.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "APIService/CheckModel.h"
#include "APIService/CompanyModel.h"
#include "APIService/MessageModel.h"

using nlohmann::json;

namespace {

// Nested braces become an object only where every element is a pair starting with a string; other
// lists become arrays. The empty list is written json::array() because empty braces would give
// null.
json CheckAnswer() {
  return {{"success", true},
          {"errors", json::array()},
          {"data", {{"hasNewVersion", true}, {"version", "1.4.0"}, {"hasNewFwVersion", false}, {"fwVersion", "2.0.7"}}}};
}

// Leaves out optional members such as notification, _id, __v and isActive, so a test can add just
// those it needs.
json CompanyAnswer() {
  return {{"success", true},
          {"errors", {"none"}},
          {"data",
           {{"name", "Tarrowin"}, {"no", "T100"}, {"vendor", {"0x2e1a"}}, {"product", {"0x4c01", "0x4c02"}},
            {"redirectUrl", "r"}, {"downloadUrl", "d"}, {"contactUrl", "c"}, {"docUrl", "m"},
            {"stagingDownloadUrl", "sd"}, {"stagingContactUrl", "sc"}, {"stagingDocUrl", "sm"}}}};
}

}  // namespace

TEST(AnswerModels, CheckModelDecodesAndIgnoresUnknownMembersAtEveryLevel) {
  json answer = CheckAnswer();
  answer["extra"] = {1, 2};
  answer["data"]["later"] = "x";
  std::string error;
  auto model = CheckModel::decode(answer, error);
  ASSERT_TRUE(model) << error;
  EXPECT_TRUE(model->data.hasNewVersion);
  EXPECT_EQ(model->data.version, "1.4.0");
  EXPECT_EQ(model->data.fwVersion, "2.0.7");
  std::string again;
  // A member that encode lost or renamed would leave the second decode empty or different.
  EXPECT_EQ(CheckModel::decode(model->encode(), again), model);
}

// One bad member means no model at all. The error is the dotted path from the top, a colon and the
// reason, as in "data.version: is not a text".
TEST(AnswerModels, CheckModelFailsAsAWholeOnAMissingOrMistypedMember) {
  struct Case {
    const char* what;
    json answer;
    const char* error;
  };
  auto with = [](const json::json_pointer& at, json value) {
    json answer = CheckAnswer();
    answer[at] = std::move(value);
    return answer;
  };
  json noData = CheckAnswer();
  noData.erase("data");
  // A required member that is null is reported as missing, just like an absent one, not as a wrong
  // type. In the errors row a single number among the texts spoils the whole list.
  const Case cases[] = {
      {"text for a truth value", with("/data/hasNewVersion"_json_pointer, "yes"), "data.hasNewVersion: is not a truth value"},
      {"number for a text", with("/data/version"_json_pointer, 140), "data.version: is not a text"},
      {"null required member", with("/data/fwVersion"_json_pointer, nullptr), "data.fwVersion: missing"},
      {"list with a number", with("/errors"_json_pointer, {"a", 1}), "errors: is not a list of texts"},
      {"data not an object", with("/data"_json_pointer, json::array()), "data: is not an object"},
      {"no data", noData, "data: missing"},
      {"not an object", json::array({CheckAnswer()}), "the answer: is not an object"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(CheckModel::decode(c.answer, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(AnswerModels, CompanyModelOptionalMembersMayBeAbsentOrNull) {
  json answer = CompanyAnswer();
  // Null and absent must look alike: _id is null here, __v is absent, and both come out unset.
  answer["data"]["_id"] = nullptr;
  answer["data"]["unlisted"] = {{"deep", true}};
  std::string error;
  auto model = CompanyModel::decode(answer, error);
  ASSERT_TRUE(model) << error;
  EXPECT_EQ(model->data.product, (std::vector<std::string>{"0x4c01", "0x4c02"}));
  EXPECT_EQ(model->data.stagingDocUrl, "sm");
  EXPECT_FALSE(model->data.notification);
  EXPECT_FALSE(model->data._id);
  EXPECT_FALSE(model->data._v);
  EXPECT_FALSE(model->data.isActive);
  // Absent optional members are not written back.
  EXPECT_FALSE(model->encode()["data"].contains("notification"));
  // The JSON key has two underscores, while the field is _v.
  EXPECT_FALSE(model->encode()["data"].contains("__v"));
}

TEST(AnswerModels, CompanyModelWithEveryMemberRoundTrips) {
  json answer = CompanyAnswer();
  answer["data"].update({{"isActive", true}, {"_id", "abc"}, {"updateTime", "u"}, {"createTime", "c"},
                         {"vender", {"0x2e1a"}}, {"__v", 3},
                         {"notification", {{"_id", "n1"}, {"content", "Maintenance tonight"}}}});
  std::string error;
  auto model = CompanyModel::decode(answer, error);
  ASSERT_TRUE(model) << error;
  EXPECT_EQ(model->data._v, 3);
  ASSERT_TRUE(model->data.notification);
  EXPECT_EQ(model->data.notification->content, "Maintenance tonight");
  EXPECT_FALSE(model->data.notification->date);
  EXPECT_EQ(model->encode()["data"]["__v"], 3);
  std::string again;
  EXPECT_EQ(CompanyModel::decode(model->encode(), again), model);
}

TEST(AnswerModels, CompanyModelFailsOnAMissingRequiredOrAMistypedOptionalMember) {
  struct Case {
    const char* member;
    json value;  // null: remove the member
    const char* error;
  };
  // Integers are taken strictly: the text "3" is not converted, 3.5 is not cut to 3, and
  // 18446744073709551615, the largest unsigned 64-bit value, is refused instead of wrapping to a
  // negative number. In the last row the path grows by one step for the nested object.
  const Case cases[] = {
      {"stagingDocUrl", nullptr, "data.stagingDocUrl: missing"},
      {"vendor", "0x2e1a", "data.vendor: is not a list of texts"},
      {"__v", "3", "data.__v: is not an integer"},
      {"__v", 3.5, "data.__v: is not an integer"},
      {"__v", 18446744073709551615ull, "data.__v: is not an integer"},
      {"isActive", 1, "data.isActive: is not a truth value"},
      {"notification", "soon", "data.notification: is not an object"},
      {"notification", {{"content", 5}}, "data.notification.content: is not a text"},
  };
  for (const auto& c : cases) {
    json answer = CompanyAnswer();
    // Null marks removal in this table, so the stagingDocUrl row tests an absent member.
    if (c.value.is_null()) {
      answer["data"].erase(c.member);
    } else {
      answer["data"][c.member] = c.value;
    }
    std::string error;
    EXPECT_FALSE(CompanyModel::decode(answer, error)) << c.member;
    EXPECT_EQ(error, c.error) << c.member;
  }
}

// A text is enough for a model and the extra code does no harm; nullptr becomes JSON null, which
// is not an object.
TEST(AnswerModels, MessageModel) {
  std::string error;
  auto message = MessageModel::decode({{"message", "not found"}, {"code", 404}}, error);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->message, "not found");
  EXPECT_FALSE(MessageModel::decode({{"message", 404}}, error));
  EXPECT_FALSE(MessageModel::decode(nullptr, error));
}
