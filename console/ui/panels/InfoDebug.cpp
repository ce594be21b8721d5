/*
 * Gathers what controls report for diagnosis: texts merged by kind into HTML fragments, commands
 * kept in the order they were added, and two helpers that format a rectangle and an error.
 */
#include "console/ui/panels/InfoDebug.h"


void TypeDicoDebug::AppendOrSetValueDbg(TypeDebugGenerique ADbg, const std::string& AValue)
{
  // Inserts only when the kind is absent; otherwise the stored text is extended, so "a" then "b"
  // gives "a<br>b".
  auto [it, nouveau] = FTextes.try_emplace(ADbg, AValue);
  if (!nouveau) it->second += "<br>" + AValue;
}

void TypeDicoDebug::MergeAndFreeDico(std::unique_ptr<TypeDicoDebug>& ANew)
{
  if (!ANew) return;
  // Texts already here stay in front of the merged ones of the same kind.
  for (const auto& [genre, texte] : ANew->FTextes) AppendOrSetValueDbg(genre, texte);
  ANew.reset();
}

bool TypeDicoDebug::TryGetValue(TypeDebugGenerique ADbg, std::string& AValue) const
{
  const auto it = FTextes.find(ADbg);
  if (it == FTextes.end()) return false;
  AValue = it->second;
  return true;
}

void TDbgCommandList::AddCommand(const std::string& AName, TDbgCommand::TCmdProc AExecute, std::int32_t ATag,
                                 TObject* AData)
{
  TDbgCommand c;
  c.Name = AName;
  c.Execute = std::move(AExecute);
  c.Tag = ATag;
  c.Data = AData;
  push_back(std::move(c));
}

std::string TexteRectDebug(const TRect& ARect)
{
  return "(" + std::to_string(ARect.Left) + "," + std::to_string(ARect.Top) + ") (" + std::to_string(ARect.Right) + "," +
         std::to_string(ARect.Bottom) + ")";
}

std::string TexteErreurDebug(const std::string& ATexte)
{
  return "<div style=\"color: red; font-weight: bold;\">" + ATexte + "</div>";
}
