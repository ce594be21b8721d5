/*
 * Answers class tests by walking the static class records from child to parent. The root record
 * has no parent function, which ends each walk.
 */
#include "framework/core/Classe.h"

#include "framework/core/Guid.h"

TClass TObject::ClasseStatique()
{
  static constexpr TClassInfo s_info{"TObject", nullptr, nullptr, nullptr};
  return &s_info;
}

TClass TObject::ClassType() const { return ClasseStatique(); }

std::string TObject::ClassName() const { return ClassType()->Nom; }

// Clearing the output first means that a failed request leaves a null, not an old pointer.
bool TObject::GetInterface(const TGUID&, void** AObj)
{
  *AObj = nullptr;
  return false;
}

bool TClassInfo::HeriteDe(TClass AClasse) const
{
  for (TClass c = this; c; c = c->ClasseParente())
    if (c == AClasse) return true;
  return false;
}

void (*TClassInfo::HookDeclarerMetaInfo() const)(TClass, IMetaInfoClasse*)
{
  for (TClass c = this; c; c = c->ClasseParente())
    if (c->DeclarerMetaInfo) return c->DeclarerMetaInfo;
  return nullptr;
}
