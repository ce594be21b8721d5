/*
 * Keeps one registry of meta-informations for the process, by GUID and by upper-cased name, and
 * builds class descriptions on demand. The static calls go through Liste(), which creates the
 * registry and its lock on first use and signs up Finaliser to delete them. After that, the next
 * use builds a new registry and replays the recorded load-time declarations into it. Lookups do
 * not take the lock themselves: callers on several threads hold it around the lookup and the use
 * of its result.
 */
#include "framework/core/MetaInfo.h"

#include <unordered_map>

#include "framework/core/Unicode.h"

KV_CLASSE_IMPL(TMetaInfo)
KV_CLASSE_IMPL(TMetaInfoClasse)
KV_CLASSE_IMPL(TListeMetaInfo)
KV_CLASSE_IMPL(TCustomInstanciateur)

TMetaInfo::TMetaInfo(const TGUID& AGuid, bool AGuidConnu, std::string ANom)
    : TObjetInterfacableExtensible(true), FGuid(AGuid), FGuidConnu(AGuidConnu), FNom(std::move(ANom))
{
}

// Describes the class of this object itself, from ClassType(); in a TMetaInfoClasse, FClasse plays
// no part in it.
TRef<IMetaInfoClasse> TMetaInfo::GetMetaInfoClasse() { return TSingletonMetaInfo::GetMetaInfoClasse(ClassType()); }

TMetaInfoClasse::TMetaInfoClasse(std::string ANom, TClass AClasse, TRef<IMetaInfoClasse> AParent)
    : TMetaInfo(TGUID{}, false, std::move(ANom)), FClasse(AClasse), FMetaInfoParent(std::move(AParent))
{
}

TRef<IInterface> TCustomInstanciateur::CreerInterface()
{
  TObject* o = CreerInstance();
  if (!o) return nullptr;
  void* p = nullptr;
  if (!o->GetInterface(IInterface::IID, &p)) return nullptr;
  // The reference from GetInterface is already counted, so it is taken over without adding
  // another.
  return TRef<IInterface>::Adopter(static_cast<IInterface*>(p));
}

// ---------------------------------------------------------------------------

struct TListeMetaInfo::TTables
{
  std::unordered_map<std::string, std::vector<TRef<IMetaInfo>>> ParNom;  // upper-cased names
  std::unordered_map<TGUID, TRef<IMetaInfo>, THachageGUID> ParGuid;
};

TListeMetaInfo::TListeMetaInfo() : FTables(std::make_unique<TTables>()) {}

TListeMetaInfo::~TListeMetaInfo() = default;

TRef<IMetaInfo> TListeMetaInfo::GetMetaInfo(const TGUID& AGuid, const std::string& ANom,
                                            const std::vector<std::string>& AAutresNoms)
{
  auto it = FTables->ParGuid.find(AGuid);
  if (it != FTables->ParGuid.end()) return it->second;
  TRef<IMetaInfo> m(static_cast<IMetaInfo*>(Nouveau<TMetaInfo>(AGuid, true, ANom)));
  FTables->ParGuid.emplace(AGuid, m);
  // Every name files the same object, so an alias equal to ANom in any case, or to another kind's
  // name, makes that name ambiguous.
  FTables->ParNom[MajusculesInvariantes(ANom)].push_back(m);
  for (const std::string& autre : AAutresNoms) FTables->ParNom[MajusculesInvariantes(autre)].push_back(m);
  return m;
}

TRef<IMetaInfoClasse> TListeMetaInfo::GetMetaInfoClasse(TClass AClasse)
{
  if (!AClasse) return nullptr;
  std::string nom = MajusculesInvariantes(AClasse->Nom);
  for (const TRef<IMetaInfo>& m : FTables->ParNom[nom])
  {
    TRef<IMetaInfoClasse> mc = Supports<IMetaInfoClasse>(m);
    // Several entries can share a name, so the class itself decides the match.
    if (mc && mc->GetClasse() == AClasse) return mc;
  }
  // The parent comes first because the constructor needs it; the recursion ends when
  // ClasseParente() gives null, which returns nullptr above.
  TRef<IMetaInfoClasse> parent = GetMetaInfoClasse(AClasse->ClasseParente());
  TRef<IMetaInfoClasse> mc(static_cast<IMetaInfoClasse*>(Nouveau<TMetaInfoClasse>(nom, AClasse, parent)));
  FTables->ParNom[nom].push_back(TRef<IMetaInfo>(mc));
  return mc;
}

TRef<IMetaInfo> TListeMetaInfo::GetMetaInfoParNom(const std::string& ANom)
{
  // Names come from data read off the wire: an unknown one must not leave an entry behind.
  const auto it = FTables->ParNom.find(MajusculesInvariantes(ANom));
  if (it == FTables->ParNom.end()) return nullptr;
  return it->second.size() == 1 ? it->second.front() : nullptr;
}

// ---------------------------------------------------------------------------

namespace
{
TListeMetaInfo* g_liste = nullptr;
std::recursive_mutex* g_section = nullptr;
bool g_finalisee = false;

struct TDeclarationAuChargement
{
  void (*Declarer)(TClass);
  TClass Classe;
};
// Constructed on first use: the declarations run during static initialisation.
std::vector<TDeclarationAuChargement>& DeclarationsAuChargement()
{
  static std::vector<TDeclarationAuChargement> d;
  return d;
}

TListeMetaInfo& Liste()
{
  if (!g_liste)
  {
    g_section = new std::recursive_mutex;
    g_liste = new TListeMetaInfo;
    TClasseFinalisable::RecenserClasseFinalisable(&TSingletonMetaInfo::Finaliser, cfFinalisationPrecoce);
    if (g_finalisee)
    {
      g_finalisee = false;
      // g_liste is already set, so declarations that call back into Liste() fill this registry and
      // do not start another.
      for (const TDeclarationAuChargement& d : DeclarationsAuChargement()) d.Declarer(d.Classe);
    }
  }
  return *g_liste;
}
}  // namespace

TRef<IMetaInfo> TSingletonMetaInfo::GetMetaInfo(const TGUID& AGuid, const std::string& ANom,
                                                const std::vector<std::string>& AAutresNoms)
{
  return Liste().GetMetaInfo(AGuid, ANom, AAutresNoms);
}

TRef<IMetaInfoClasse> TSingletonMetaInfo::GetMetaInfoClasse(TClass AClasse) { return Liste().GetMetaInfoClasse(AClasse); }

TRef<IMetaInfo> TSingletonMetaInfo::GetMetaInfoParNom(const std::string& ANom) { return Liste().GetMetaInfoParNom(ANom); }

void TSingletonMetaInfo::EntrerSectionCritique()
{
  // Makes sure the lock exists; being recursive, it can be taken again by the thread that holds
  // it.
  Liste();
  g_section->lock();
}

void TSingletonMetaInfo::SortirSectionCritique() { g_section->unlock(); }

void TSingletonMetaInfo::Finaliser()
{
  // No thread may hold the lock here, since it is destroyed with the registry. The recorded
  // declarations stay, and the flag makes the next Liste() replay them.
  delete g_section;
  g_section = nullptr;
  delete g_liste;
  g_liste = nullptr;  g_finalisee = true;
}

void TSingletonMetaInfo::DeclarerAuChargement(void (*ADeclarer)(TClass), TClass AClasse)
{
  DeclarationsAuChargement().push_back({ADeclarer, AClasse});
  ADeclarer(AClasse);
}
