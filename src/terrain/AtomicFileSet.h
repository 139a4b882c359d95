#pragma once
// Files that belong together (a height map, its masks, its JSON sidecar) written all or nothing.
// While a set is open on a thread, every AtomicFile committed on that thread only finishes its
// temporary; the set's commit renames them all onto their targets. If any write or rename fails,
// every target keeps its old contents and no temporary is left:
//
//     AtomicFileSet set;
//     ExportHeightMap(path, map);          // any writers that go through AtomicFile
//     ExportErosionMasks(path, ...);
//     set.commit();                        // or, on an exception, nothing changes
#include <string>
#include <vector>

class AtomicFileSet {
  public:
    AtomicFileSet();
    // Without a commit, every finished temporary is removed and every target stays as it was.
    ~AtomicFileSet();
    AtomicFileSet(const AtomicFileSet&) = delete;
    AtomicFileSet& operator=(const AtomicFileSet&) = delete;

    // Renames every finished temporary onto its target; throws ExportError naming the target that
    // failed, after putting back every target already replaced.
    void commit();

    // The set open on this thread, if any.
    static AtomicFileSet* current();
    // Takes over a finished temporary (called by AtomicFile::commit). A second file for the same
    // target replaces the first.
    void adopt(std::string temporary, std::string target);
    // The finished temporary the set will rename onto target, so that a writer adding to a file
    // already written in this set reads what the set holds; empty when it holds none.
    std::string pendingFor(const std::string& target) const;

  private:
    struct Member {
        std::string temporary;
        std::string target;
        std::string backup; // a hard link to the old target while the renames run
        bool targetExisted = false;
    };
    void keepOldTargets();
    void restoreOldTargets(size_t replaced);
    void removeFiles(std::string Member::*file);

    std::vector<Member> members_;
    AtomicFileSet* enclosing_;
};
