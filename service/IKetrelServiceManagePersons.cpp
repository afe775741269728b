// The person and face store of the face recognizer, in the application's records.
#include "IKetrelServiceManage.h"

#include <algorithm>
#include <cstring>
#include <shared_mutex>

#include "IKetrelServiceManageInternal.h"
#include "PersonRecordConversion.h"

using namespace service_manage;

void IKetrelServiceManage::getPersonInfo(int person_id, KetrelPersonInfo& person_info) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return;
  PersonInfo info = person_records::NotFoundPerson();
  recognizer_wapper_inst->GetPersonInfo(person_id, info);
  person_records::transfer_from_person_info(info, person_info);
}

void IKetrelServiceManage::getFaceInfo(int face_id, KetrelFaceInfo& face_info) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return;
  FaceInfo info = person_records::NotFoundFace();
  recognizer_wapper_inst->GetFaceInfo(face_id, info);
  person_records::transfer_from_face_info(info, face_info);
}

void IKetrelServiceManage::getAllPersonInfosCount(int* count) {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst && count) recognizer_wapper_inst->GetAllPersonInfosCount(count);
}

void IKetrelServiceManage::getAllPersonInfosContent(std::vector<KetrelPersonInfo>& output) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return;
  int32_t count = 0;
  recognizer_wapper_inst->GetAllPersonInfosCount(&count);
  if (count <= 0) return;
  std::vector<PersonInfo> infos(static_cast<std::size_t>(count), person_records::NotFoundPerson());
  recognizer_wapper_inst->GetAllPersonInfosContent(infos.data(), count);
  for (const PersonInfo& info : infos) output.push_back(person_records::convert_to_ketrel_person_info(info));
}

void IKetrelServiceManage::GetAllFaceInfosContentByPerson(std::vector<KetrelFaceInfo>& output, int person_id) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return;
  int32_t count = 0;
  recognizer_wapper_inst->GetAllFaceInfosCountByPerson(&count, person_id);
  if (count <= 0) return;
  std::vector<FaceInfo> infos(static_cast<std::size_t>(count), person_records::NotFoundFace());
  recognizer_wapper_inst->GetAllFaceInfosContentByPerson(infos.data(), count);
  for (const FaceInfo& info : infos) {
    KetrelFaceInfo record;
    person_records::transfer_from_face_info(info, record);
    output.push_back(std::move(record));
  }
}

void IKetrelServiceManage::updatePersonInfo(int person_id, const KetrelPersonInfo& person_info) {
  std::shared_lock engine(engine_mutex_);
  auto manager = Manager();
  if (!recognizer_wapper_inst || !manager) return;
  PersonInfo stored = person_records::NotFoundPerson();
  recognizer_wapper_inst->GetPersonInfo(person_id, stored);
  if (stored.person_id == -1) {
    Console(Format("UpdatePersonInfo for person id %d failed, id not found.", person_id));
    return;
  }
  const PersonInfo given = person_records::transfer_to_person_info(person_info);
  if (given.name[0]) std::memcpy(stored.name, given.name, sizeof(stored.name));
  if (given.company[0]) std::memcpy(stored.company, given.company, sizeof(stored.company));
  if (given.title[0]) std::memcpy(stored.title, given.title, sizeof(stored.title));
  recognizer_wapper_inst->UpdatePersonInfo(person_id, stored);
  manager->SetPersonInfoByPersonid(&stored, person_id);
}

void IKetrelServiceManage::deletePerson(int person_id) {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst) recognizer_wapper_inst->DeletePerson(person_id);
}
void IKetrelServiceManage::deleteFace(int face_id) {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst) recognizer_wapper_inst->DeleteFace(face_id);
}
void IKetrelServiceManage::removeUnnamedPerson() {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst) recognizer_wapper_inst->RemoveUnnamedPerson();
}
bool IKetrelServiceManage::ChangePersonThumbnailFace(int person_id, int thumbnail_face_id) {
  std::shared_lock engine(engine_mutex_);
  return recognizer_wapper_inst &&
         recognizer_wapper_inst->ChangePersonThumbnailFace(person_id, thumbnail_face_id);
}
void IKetrelServiceManage::mergePerson(int person_id, int target_person_id) {
  std::shared_lock engine(engine_mutex_);
  if (recognizer_wapper_inst) recognizer_wapper_inst->MergePerson(person_id, target_person_id);
}

bool IKetrelServiceManage::getPersonInfoByPersonID(int person_id) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return false;
  const bool known = std::find(m_all_person_id.begin(), m_all_person_id.end(), person_id) != m_all_person_id.end();
  m_current_person_info = person_records::NotFoundPerson();
  recognizer_wapper_inst->GetPersonInfo(person_id, m_current_person_info);
  if (known) return true;
  if (m_current_person_info.person_id != person_id) return false;
  m_all_person_id.push_back(person_id);
  return true;
}

std::string IKetrelServiceManage::GetFaceImgPathByPersonID(int person_id) {
  std::shared_lock engine(engine_mutex_);
  if (!recognizer_wapper_inst) return {};
  if (std::find(m_all_person_id.begin(), m_all_person_id.end(), person_id) == m_all_person_id.end()) {
    Console(Format("GetFaceImgPathByFaceID person_id: %d invalid", person_id));
    return {};
  }
  PersonInfo person = person_records::NotFoundPerson();
  recognizer_wapper_inst->GetPersonInfo(person_id, person);
  if (person.thumbnail_face_id < 0) return {};
  FaceInfo face = person_records::NotFoundFace();
  recognizer_wapper_inst->GetFaceInfo(person.thumbnail_face_id, face);
  return std::string(person_records::FieldText(face.image_path));
}

std::string IKetrelServiceManage::GetRecgnizedPersonName() const {
  return std::string(person_records::FieldText(m_current_person_info.name));
}
std::string IKetrelServiceManage::GetRecgnizedPersonCompany() const {
  return std::string(person_records::FieldText(m_current_person_info.company));
}
std::string IKetrelServiceManage::GetRecgnizedPersonTitle() const {
  return std::string(person_records::FieldText(m_current_person_info.title));
}
