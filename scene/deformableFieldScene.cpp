/*
 * Assembles the deformable distance field in dependency order: configuration, domains, modes,
 * reduced model, then the hand-over to the haptic state. The mode count read from the modes file
 * sets the size of the coordinates and the model, and the domains are checked against it. The
 * returned object owns what was loaded, while the state is given plain pointers to the domains and
 * the integrator.
 */
#include "scene/deformableFieldScene.h"

#include <cstdio>

#include "geometry/domainList.h"
#include "io/matrixFile.h"
#include "servo/hapticState.h"

std::unique_ptr<DeformableFieldScene> loadDeformableDistanceField(const SceneConfiguration& c, HapticState& state) {
    auto f = std::make_unique<DeformableFieldScene>();
    std::printf("Initializing deformable distance field...\n");
    readDeformableDistanceFieldConfig(c.deformableDistanceFieldConfigFilename, f->config);
    f->domains = loadDomainList(f->config.domainListFilename);

    // Copies the bounds now, because the fields are released further down. The list must hold at
    // least one domain, as front() on an empty vector is undefined.
    const DistanceGrid& first = *f->domains.front()->field();
    const auto& lo = first.boxMin();
    const auto& hi = first.boxMax();
    f->box = BoundingBox(Vec3d{lo[0], lo[1], lo[2]}, Vec3d{hi[0], hi[1], hi[2]});
    std::printf("Distance field bounding box is: ");
    f->box.Print();
    std::printf("\n");

    int m = 0;
    std::vector<float> modes;
    readMatrixFloatOrExit(f->config.modesFilename, m, f->r2, modes);
    const std::vector<double> U(modes.begin(), modes.end());
    // The matrix has three rows per vertex, so 300 rows mean 100 vertices.
    f->U = std::make_unique<ModalMatrix>(m / 3, f->r2, U.data());
    std::printf("Num of deformable distance field modes is: %d .\n", f->r2);
    f->q2.assign(static_cast<std::size_t>(f->r2), 0.0);
    // Every domain's modes share the field's coordinates: other column
    // counts would read past q2.
    for (std::size_t d = 0; d < f->domains.size(); ++d)
        if (f->domains[d]->numModes() != f->r2) {
            std::printf("Error: domain %zu has %d modes, but %s has %d.\n", d, f->domains[d]->numModes(),
                        f->config.modesFilename, f->r2);
            std::exit(1);
        }

    const DeformableDistanceFieldConfig& k = f->config;
    buildReducedModel(f->r2, k.cubicPolynomialFilename, k.modesFilename, k.dampingMassCoef, k.dampingStiffnessCoef,
                      k.baseFrequency, f->model);

    std::vector<const DistanceFieldDomain*> domains;
    for (const auto& d : f->domains) domains.push_back(d.get());
    state.attachDeformableDistanceField(domains, f->r2, f->model.integrator.get(), c.virtualObjectHomePos);
    // Released only after the attach call, which still receives the domains with their fields.
    for (const auto& d : f->domains) d->releaseField();
    state.setDeformableDistanceFieldEnabled(1, nullptr);
    return f;
}
