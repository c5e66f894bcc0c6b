/*
 * Assembles one racing kind's data-link stack. Create builds the link from the kind's settings,
 * and the constructor wires the sorter, index builder, record tables, finisher, import driver and
 * real-time fetch over it. Members are initialised in declaration order, so each later part can
 * take references to the parts built before it.
 */
#include "workstation/LinkStack.h"

#include "foundation/Config.h"
#include "platform/DataLink.h"

namespace turfline {

namespace {

std::unique_ptr<TRecordTables> MakeTables(bool local, TReadStructure& reader, TSortFileName& sorter,
                                          IUserDialogs& dialogs) {
  // local picks the TNVTables record tables and central the TJVTables ones; both take the same
  // reader, sorter and dialogs.
  if (local)
    return std::make_unique<TNVTables>(reader, sorter, dialogs);
  return std::make_unique<TJVTables>(reader, sorter, dialogs);
}

}  // namespace

// The initialiser list follows the member order: tables_ needs sorter_, finisher_ needs sorter_
// and builder_, driver_ needs link_, tables_ and finisher_, and fetch_ needs driver_ and tables_.
// Reordering the members would hand out references to parts not yet built.
TLinkStack::TLinkStack(bool local, std::unique_ptr<IDataLink> link, LinkStackServices s)
    : link_(std::move(link)),
      sorter_(s.reader, s.dialogs),
      builder_(s.reader),
      tables_(MakeTables(local, s.reader, sorter_, s.dialogs)),
      finisher_(s.reader, sorter_, builder_),
      driver_(
          local ? kLocalImport : kCentralImport,
          TImportDriver::Services{*link_, *tables_, s.config, s.log, s.dialogs, s.fs, s.sink, &finisher_}),
      fetch_(local ? kLocalRealtime : kCentralRealtime,
             TRealtimeFetch::Services{*link_, driver_, *tables_, s.log, s.fs, s.config.program_folder(),
                                      std::move(s.sleep)}) {}

std::unique_ptr<TLinkStack> TLinkStack::Create(bool local, LinkStackServices services) {
  std::unique_ptr<IDataLink> link = CreateDataLink(
      services.fs, local ? LocalLinkSettings(services.config) : CentralLinkSettings(services.config));
  // No link, for instance with no feed folder set, yields no stack, which callers read as the kind
  // having no link.
  if (!link)
    return nullptr;
  return std::make_unique<TLinkStack>(local, std::move(link), std::move(services));
}

}  // namespace turfline
